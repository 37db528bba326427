#include "operation/about_orvo_dlg.h"

#include "model/console_config.h"
#include "model/cp1252.h"
#include "model/value_domains.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo {

namespace {
QString IdentificationText(std::string_view bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

// The keys that would move a list's current row (arrows, pages, Home, End, typed letters) do
// nothing; Tab, Escape and Enter go on to the dialog.
class ReadOnlyListKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter: return false;
        default: break;
        }
        // A mnemonic (Alt+letter) still reaches its button.
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
        return event->type() == QEvent::KeyPress;
    }
};
}  // namespace

CAboutOrvoDlg::CAboutOrvoDlg(const ConsoleConfig& config, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Orvo"));
    setObjectName(QStringLiteral("aboutOrvoDialog"));

    // Shown exactly as received, trailing blanks included.
    auto* firmware = new QLabel(IdentificationText(FieldText(config.firmwareVersion)), this);
    firmware->setObjectName(QStringLiteral("firmwareVersionLabel"));
    firmware->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* serial = new QLabel(IdentificationText(FieldText(config.serialNumber)), this);
    serial->setObjectName(QStringLiteral("serialNumberLabel"));
    serial->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* makers = new QListWidget(this);
    makers->setObjectName(QStringLiteral("pumpMakerList"));
    for (const DomainEntry& entry : PumpMakerTable()) makers->addItem(QString::fromLatin1(entry.text));
    if (config.pumpMaker >= 0 && config.pumpMaker < makers->count()) makers->setCurrentRow(config.pumpMaker);
    // Shown, not chosen: the list reads in normal colours with the maker highlighted, but
    // neither mouse nor keyboard can move the selection. It is as tall as its rows.
    makers->setAttribute(Qt::WA_TransparentForMouseEvents);
    makers->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    makers->setFocusPolicy(Qt::NoFocus);
    // Its label's mnemonic still gives it the focus (so a screen reader names the maker); the
    // keyboard then cannot move the selection to another maker either.
    makers->installEventFilter(new ReadOnlyListKeys(makers));
    makers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makers->setAccessibleDescription(QStringLiteral("Pump manufacturer"));
    const int frame = 2 * makers->frameWidth();
    makers->setFixedHeight(makers->sizeHintForRow(0) * makers->count() + frame);
    makers->setFixedWidth(makers->sizeHintForColumn(0) + frame + 2 * makers->spacing() + 16);

    auto* form = new QFormLayout;
    auto* firmwareLabel = new QLabel(QStringLiteral("&Firmware version:"), this);
    firmwareLabel->setBuddy(firmware);
    auto* serialLabel = new QLabel(QStringLiteral("&Serial number:"), this);
    serialLabel->setBuddy(serial);
    auto* makerLabel = new QLabel(QStringLiteral("&Pump manufacturer:"), this);
    makerLabel->setBuddy(makers);
    form->addRow(firmwareLabel, firmware);
    form->addRow(serialLabel, serial);
    form->addRow(makerLabel, makers);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace orvo
