#include "operation/qt_messages.h"

#include "operation/progress_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <future>
#include <memory>

namespace orvo {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::kOk: return QMessageBox::Ok;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton DefaultButton(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::kOk: return QMessageBox::Ok;
    case MessageAnswer::kYes: return QMessageBox::Yes;
    case MessageAnswer::kNo: return QMessageBox::No;
    case MessageAnswer::kCancel: return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

// The answer that changes least: for a box closed without a button, and for Enter on a
// question that did not name its default.
MessageAnswer SafestAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::kOk: return MessageAnswer::kOk;
    case MessageButtons::kYesNo: return MessageAnswer::kNo;
    case MessageButtons::kYesNoCancel:
    case MessageButtons::kOkCancel: return MessageAnswer::kCancel;
    }
    return MessageAnswer::kCancel;
}

MessageAnswer AnswerOf(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MessageAnswer::kOk;
    case QMessageBox::Yes: return MessageAnswer::kYes;
    case QMessageBox::No: return MessageAnswer::kNo;
    case QMessageBox::Cancel: return MessageAnswer::kCancel;
    default: break;
    }
    return SafestAnswer(buttons);
}

}  // namespace

void ReturnKeyboard(QWidget* owner)
{
    QWidget* next = QApplication::activeModalWidget();
    if (next == nullptr && owner != nullptr && owner->isVisible()) next = owner->window();
    if (next != nullptr) next->activateWindow();
}

QtMessages::QtMessages(QWidget* owner) : m_owner(owner) {}

MessageAnswer QtMessages::Show(const Message& message)
{
    if (QThread::currentThread() == thread()) return ShowHere(message);
    // The worker waits on a promise rather than a blocking queued call: the wait is visible to
    // the thread checkers, and a call the GUI thread drops (it is shutting down) breaks the
    // promise and answers Cancel instead of blocking for ever.
    auto answer = std::make_shared<std::promise<MessageAnswer>>();
    std::future<MessageAnswer> result = answer->get_future();
    QMetaObject::invokeMethod(
        this, [this, message, answer] { answer->set_value(ShowHere(message)); }, Qt::QueuedConnection);
    try {
        return result.get();
    } catch (const std::future_error&) {
        return MessageAnswer::kCancel;
    }
}

MessageAnswer QtMessages::ShowHere(const Message& message)
{
    // The box belongs to the window the user works in; a progress window only passes through
    // (it may be closing, and a box parented to it opens in a corner of the screen).
    QWidget* parent = QApplication::activeModalWidget();
    if (const auto* progress = qobject_cast<CProgressDlg*>(parent)) parent = progress->WorkWindow();
    if (parent == nullptr) parent = m_owner.data();
    const QString title = message.title.empty() ? QStringLiteral("Orvo Configure")
                                                : QString::fromStdString(message.title);
    // Texts keep their "\r\n" up to here; a Qt label wants plain line feeds.
    auto shown = [](const std::string& text) {
        return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    QMessageBox box(BoxIcon(message.icon), title, shown(message.text), BoxButtons(message.buttons), parent);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setTextFormat(Qt::PlainText);  // a system name may hold < and >
    if (!message.detail.empty()) box.setInformativeText(shown(message.detail));
    box.setDefaultButton(DefaultButton(message.defaultAnswer.value_or(SafestAnswer(message.buttons))));
    const int button = box.exec();
    ReturnKeyboard(parent);
    return AnswerOf(button, message.buttons);
}

}  // namespace orvo
