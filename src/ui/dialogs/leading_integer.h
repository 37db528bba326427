#pragma once
// Numbers typed into the plain digit fields are read the way C's atoi reads them: leading
// white space skipped, an optional sign, digits up to the first non-digit, none gives 0.

#include <QString>

#include <cstdint>

namespace orvo::ui {

// Saturates far outside any field's range, so a long run of digits stays out of range
// instead of wrapping into it.
inline std::int64_t LeadingInteger(const QString& text)
{
    constexpr std::int64_t kCeiling = 1'000'000'000'000LL;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < kCeiling) value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

}  // namespace orvo::ui
