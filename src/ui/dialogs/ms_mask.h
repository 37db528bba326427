#pragma once
// A masked numeric entry: a line edit with a fixed pattern of digit positions around fixed
// characters, so a volume, a price or a password can only be typed in one shape.
//
// The mask uses "#" for a position that takes one digit; every other character is fixed
// ("######.###", "#.###", "####"). Positions without a typed digit hold the prompt character.
// After SetText of a fitting text GetText returns that text until the user edits it; after
// editing, GetText returns a text of the mask's full shape with the prompt in empty positions.
// A text whose digit groups are longer than the mask's (a stored volume of a million units or
// more) widens the field for it instead of losing digits.

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvo::ui {

class CMSMask : public QLineEdit {
    Q_OBJECT
public:
    explicit CMSMask(const QString& mask, QWidget* parent = nullptr, QChar prompt = QLatin1Char('0'));

    // A new shape; the text becomes all prompts.
    void SetMask(const QString& mask, QChar prompt = QLatin1Char('0'));
    QString Mask() const { return m_mask; }
    // The shape in use: the mask, or the mask widened by the last SetText.
    QString EffectiveMask() const { return m_effectiveMask; }
    QChar Prompt() const { return m_prompt; }

    void SetText(const QString& text);
    QString GetText() const;

    // Every digit position holds a typed digit. Meaningful with a prompt that is not a digit.
    bool IsComplete() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void Apply(const QString& mask);

    QString m_mask;
    QString m_effectiveMask;
    QChar m_prompt;
};

// The digits of a masked numeric text read as one integer, the fixed point removed: leading
// blanks are skipped and reading stops at the first other character ("002500.750" gives
// 2500750, "1.259" gives 1259). Empty when the value does not fit 64 bits.
std::optional<std::uint64_t> MaskedValue(const QString& text);

// A value kept in thousandths as the text of a mask with `integerDigits` "#" before the point
// and three after, zero padded ("%010.3f" and "%05.3f" of value / 1000). Exact, no rounding.
QString ThousandthsText(std::uint64_t value, int integerDigits);

}  // namespace orvo::ui
