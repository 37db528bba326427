#include "ui/dialogs/ms_mask.h"

#include "ui/dialogs/masked_field_accessible.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace orvo::ui {

namespace {

constexpr QChar kDigit = QLatin1Char('#');

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Characters that carry a meaning in a Qt input mask and must be escaped as fixed text.
bool IsQtMaskMeta(QChar c) { return QStringLiteral("AaNnXx90DdHhBb#><!{}[]\\;").contains(c); }

QString QtInputMask(const QString& mask, QChar prompt)
{
    QString out;
    for (QChar c : mask) {
        if (c == kDigit) {
            out += QLatin1Char('9');
        } else {
            if (IsQtMaskMeta(c)) out += QLatin1Char('\\');
            out += c;
        }
    }
    out += QLatin1Char(';');
    out += prompt;
    return out;
}

// The mask with each digit group as long as the text's, or empty when the text does not have
// the mask's shape (a fixed character missing, a digit group shorter than the mask's).
QString WidenedFor(const QString& mask, const QString& text)
{
    QString out;
    qsizetype t = 0;
    for (qsizetype m = 0; m < mask.size();) {
        if (mask[m] != kDigit) {
            if (t >= text.size() || text[t] != mask[m]) return {};
            out += mask[m];
            ++m;
            ++t;
            continue;
        }
        qsizetype run = 0;
        while (m + run < mask.size() && mask[m + run] == kDigit) ++run;
        qsizetype digits = 0;
        while (t + digits < text.size() && IsAsciiDigit(text[t + digits])) ++digits;
        if (digits < run) return {};
        out += QString(digits, kDigit);
        m += run;
        t += digits;
    }
    return t == text.size() ? out : QString();
}

}  // namespace

CMSMask::CMSMask(const QString& mask, QWidget* parent, QChar prompt) : QLineEdit(parent)
{
    InstallMaskedFieldAccessible();
    SetMask(mask, prompt);
}

void CMSMask::SetMask(const QString& mask, QChar prompt)
{
    m_mask = mask;
    m_prompt = prompt;
    m_effectiveMask.clear();
    Apply(mask);
    QLineEdit::clear();
}

void CMSMask::Apply(const QString& mask)
{
    if (mask == m_effectiveMask) return;
    m_effectiveMask = mask;
    setInputMask(QtInputMask(mask, m_prompt));
    updateGeometry();
}

void CMSMask::SetText(const QString& text)
{
    const QString widened = WidenedFor(m_mask, text);
    Apply(widened.isEmpty() ? m_mask : widened);
    setText(text);
}

QString CMSMask::GetText() const
{
    // The displayed text keeps the prompt in every empty position; text() would drop them.
    // Hidden echo modes show no digits, so there only the typed characters can be had.
    return echoMode() == QLineEdit::Normal ? displayText() : text();
}

bool CMSMask::IsComplete() const
{
    // text() leaves out the positions that still hold the prompt.
    return text().size() == m_effectiveMask.size();
}

QSize CMSMask::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    // One spare character so the cursor never hides the last digit.
    const int width = fm.horizontalAdvance(QString(m_effectiveMask.size() + 1, QLatin1Char('0'))) +
                      margins.left() + margins.right() + 4;
    const int height = QLineEdit::sizeHint().height();
    return style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, fm.height()), this)
        .expandedTo(QSize(0, height))
        .boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QSize CMSMask::minimumSizeHint() const { return sizeHint(); }

std::optional<std::uint64_t> MaskedValue(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    qsizetype i = 0;
    while (i < digits.size() && (digits[i] == QLatin1Char(' ') || digits[i] == QLatin1Char('\t'))) ++i;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < digits.size(); ++i) {
        if (!IsAsciiDigit(digits[i])) break;
        const auto digit = static_cast<std::uint64_t>(digits[i].unicode() - u'0');
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QString ThousandthsText(std::uint64_t value, int integerDigits)
{
    return QStringLiteral("%1.%2")
        .arg(static_cast<qulonglong>(value / 1000), integerDigits, 10, QLatin1Char('0'))
        .arg(static_cast<qulonglong>(value % 1000), 3, 10, QLatin1Char('0'));
}

}  // namespace orvo::ui
