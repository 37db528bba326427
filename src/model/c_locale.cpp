#include "model/c_locale.h"

#include <clocale>
#include <locale.h>

namespace orvo {

namespace {

locale_t CLocale()
{
    // Made once and kept for the whole run; newlocale of "C" cannot fail for want of data.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

CLocaleScope::CLocaleScope() : m_previous(nullptr)
{
    const locale_t c = CLocale();
    if (c != static_cast<locale_t>(nullptr)) {
        m_previous = uselocale(c);
    }
}

CLocaleScope::~CLocaleScope()
{
    if (m_previous != nullptr) {
        uselocale(static_cast<locale_t>(m_previous));
    }
}

}  // namespace orvo
