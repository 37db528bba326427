/*
 * Edits the code of each keypad key in a grid built from one table, with fields stored by key
 * index and not by screen position. The constructor loads the codes from the configuration, and OK
 * reads the fields back in two passes, checking first and storing after. The double keys check box
 * only enables or disables the second code fields; their values are loaded, checked and stored
 * either way.
 */
#include "ui/dialogs/keypad_setup_dlg.h"

#include "ui/dialogs/leading_integer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

constexpr const char* kKeyCodeRangeMessage = "Error! Key code values must be between 0 and 255.";
constexpr int kRows = 11;

// One screen row: the function key with its second code on the left, a digit key on the right.
struct KeypadRow {
    const char* label;
    int key;
    int secondCode;
    const char* digitLabel;
    int digitKey;
    const char* objectName;
    const char* digitObjectName;
};

// The numbers are key indexes, and a second code's index is its key's plus 21: Cancel has 3 and
// 24. Together the rows name each index from 0 to 32 once. Leaving one out would leave a null
// entry in m_fields, which OnOK would then use.
constexpr KeypadRow kLayout[kRows] = {
    {"&Cancel:", 3, 24, "Zero (&0):", 12, "cancelKey", "zeroKey"},
    {"C&ash inside:", 6, 27, "One (&1):", 13, "cashInsideKey", "oneKey"},
    {"C&lear:", 9, 30, "Two (&2):", 14, "clearKey", "twoKey"},
    {"&Enter:", 8, 29, "Three (&3):", 15, "enterKey", "threeKey"},
    {"&Inside credit:", 7, 28, "Four (&4):", 16, "insideCreditKey", "fourKey"},
    {"&No:", 2, 23, "Five (&5):", 17, "noKey", "fiveKey"},
    {"&Outside credit:", 4, 25, "Six (&6):", 18, "outsideCreditKey", "sixKey"},
    {"Outside &debit:", 5, 26, "Seven (&7):", 19, "outsideDebitKey", "sevenKey"},
    {"&Yes:", 1, 22, "Eight (&8):", 20, "yesKey", "eightKey"},
    {"&Help:", 10, 31, "Nine (&9):", 21, "helpKey", "nineKey"},
    {"&Start:", 11, 32, "&Unused:", 0, "startKey", "unusedKey"},
};

constexpr int kYesSecondCode = 22;
constexpr int kSevenKey = 19;
constexpr int kUnusedKey = 0;

// These two fields get no validator, so OnOK may meet other text there: "12a" is read as 12, "abc"
// as 0, and "-5" is refused.
bool TakesAnyText(int key) { return key == kSevenKey || key == kUnusedKey; }

}  // namespace

CKeypadSetupDlg::CKeypadSetupDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    setWindowTitle(QStringLiteral("Keypad Setup"));
    setObjectName(QStringLiteral("keypadSetupDialog"));

    auto* group = new QGroupBox(QStringLiteral("Key codes"), this);
    auto* grid = new QGridLayout(group);
    // Accepts an empty field and any number of digits, so 999 can be typed; the range is checked
    // in OnOK. One validator serves many fields and belongs to the dialog.
    auto* digitsOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    auto makeField = [&](int key, const char* objectName) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Edit"));
        if (!TakesAnyText(key)) edit->setValidator(digitsOnly);
        std::uint8_t code = 0;
        Config().GetKeyCode(static_cast<std::uint16_t>(key), code);
        edit->setText(QString::number(code));
        m_fields[static_cast<std::size_t>(key)] = edit;
        return edit;
    };

    for (int row = 0; row < kRows; ++row) {
        const KeypadRow& r = kLayout[row];
        QLineEdit* first = makeField(r.key, r.objectName);
        auto* label = new QLabel(QString::fromLatin1(r.label), group);
        label->setBuddy(first);
        // The temporary string lives until the call returns, and makeField copies the name, so
        // passing c_str() is enough. The first row's field becomes "cancelKeySecondEdit".
        QLineEdit* second = makeField(r.secondCode, (std::string(r.objectName) + "Second").c_str());
        // Drops the trailing colon. The second code has no label of its own, so its accessible
        // name is made from the key's.
        QString keyName = QString::fromLatin1(r.label).chopped(1);
        second->setAccessibleName(keyName + QStringLiteral(" second code"));
        second->setAccessibleDescription(keyName + QStringLiteral(" second code"));
        second->setEnabled(false);
        QLineEdit* digit = makeField(r.digitKey, r.digitObjectName);
        auto* digitLabel = new QLabel(QString::fromLatin1(r.digitLabel), group);
        digitLabel->setBuddy(digit);
        grid->addWidget(label, row, 0);
        grid->addWidget(first, row, 1);
        grid->addWidget(second, row, 2);
        grid->addWidget(digitLabel, row, 3);
        grid->addWidget(digit, row, 4);
    }

    m_doubleKeys = new QCheckBox(QStringLiteral("Enable Tokheim Double &Keys"), this);
    m_doubleKeys->setObjectName(QStringLiteral("doubleKeysCheck"));
    // Only Tokheim keypads (or a console whose maker is not known yet) have double keys.
    m_doubleKeys->setEnabled(Config().pumpMaker == static_cast<int>(PumpMaker::kNone) ||
                             Config().pumpMaker == static_cast<int>(PumpMaker::kTokheim));
    // The clicked signal comes from the user's action, not from setChecked, so ticking the box in
    // code would not switch the fields.
    connect(m_doubleKeys, &QCheckBox::clicked, this, &CKeypadSetupDlg::OnDoubleKeysClicked);

    // The check box heads the column, OK and Cancel close it.
    QBoxLayout* side = MakeOkCancel(Qt::Vertical, [this] { OnOK(); });
    side->insertWidget(0, m_doubleKeys);
    side->insertStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(side);
}

void CKeypadSetupDlg::OnDoubleKeysClicked()
{
    // The second code of Yes stands for the whole group, since they are switched together. The
    // fields start disabled and the box unticked, so each click keeps the two in step.
    const bool enable = !KeyField(kYesSecondCode)->isEnabled();
    for (int key = kFirstSecondCodeKey; key < kKeyCodeCount; ++key) KeyField(key)->setEnabled(enable);
}

void CKeypadSetupDlg::OnOK()
{
    // Codes are collected here first, so a refused field leaves the configuration untouched, even
    // when earlier fields were valid.
    std::array<std::uint8_t, kKeyCodeCount> codes{};
    for (int key = 0; key < kKeyCodeCount; ++key) {
        const std::int64_t value = LeadingInteger(KeyField(key)->text());
        // An empty field reads as 0 and passes; 256 is refused. Only the first field out of range
        // is reported, in index order.
        if (value < 0 || value > 255) {
            Refuse(KeyField(key), kKeyCodeRangeMessage);
            return;
        }
        // The check above makes this narrowing lossless.
        codes[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(value);
    }
    for (int key = 0; key < kKeyCodeCount; ++key) {
        Config().SetKeyCode(static_cast<std::uint16_t>(key), codes[static_cast<std::size_t>(key)]);
    }
    Commit();
}

}  // namespace orvo::ui
