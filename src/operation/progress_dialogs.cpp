/*
 * Implements the modal windows that stay up while a worker thread talks to the console. For each
 * run the GUI thread calls Prepare and then exec(), while the worker may wait in WaitUntilShown
 * and reports through Finish with the run number it was given. Finish, ShowStep and ShowProgress
 * post to the dialog's own queue, so widgets are touched on the GUI thread only. The run number,
 * the shown flag and an early result are shared under m_mutex.
 */
#include "operation/progress_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo {

// The context label is only created here; derived constructors place it in their layouts through
// ContextLabel(). It stays hidden until SetContext gets a text that is not empty.
CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    m_context = new QLabel(this);
    m_context->setObjectName(QStringLiteral("contextLabel"));
    m_context->setAlignment(Qt::AlignCenter);
    m_context->setWordWrap(true);
    QFont bold = m_context->font();
    bold.setBold(true);
    m_context->setFont(bold);
    m_context->hide();
}

void CProgressDlg::SetContext(const QString& context)
{
    m_context->setText(context);
    m_context->setVisible(!context.isEmpty());
}

QString CProgressDlg::Context() const { return m_context->text(); }

// Must be called before the worker starts, since it clears the shown flag and any result left from
// the run before. The new number makes late results harmless: if run 1 was cancelled and Prepare
// has returned 2, a Finish for run 1 is dropped.
CProgressDlg::Run CProgressDlg::Prepare()
{
    std::lock_guard lock(m_mutex);
    m_shown = false;
    m_pending.reset();
    return ++m_run;
}

void CProgressDlg::Finish(Run run, int result)
{
    // The queue belongs to the dialog and dies with it, so no work outlives the dialog.
    m_gui.Post([this, run, result] { FinishHere(run, result); });
}

void CProgressDlg::FinishHere(Run run, int result)
{
    {
        std::lock_guard lock(m_mutex);
        if (run != m_run) return;
        // The worker can be done before exec() has shown the window, when there is nothing to
        // close yet. The result is kept for showEvent.
        if (!isVisible()) {
            m_pending = result;
            return;
        }
    }
    // Called after the lock is released, because done() hides the window and runs Qt code that may
    // come back into this class.
    done(result);
}

// Blocks the calling worker until showEvent or Release sets the flag. The predicate covers a
// window shown before the wait began. The flag stays set after the window closes, until the next
// Prepare.
void CProgressDlg::WaitUntilShown()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_shown; });
}

// Sets the shown flag without showing anything, so a worker blocked in WaitUntilShown can go on
// and be joined.
void CProgressDlg::Release()
{
    {
        std::lock_guard lock(m_mutex);
        m_shown = true;
    }
    m_changed.notify_all();
}

void CProgressDlg::setVisible(bool visible)
{
    // Taken before this dialog joins the modal windows itself.
    if (visible && !isVisible()) {
        QWidget* work = QApplication::activeModalWidget();
        if (work == nullptr) work = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        m_workWindow = work;
    }
    QDialog::setVisible(visible);
}

// Moves the dialog under the modal window in use, if there is one, because window modality blocks
// the parent chain and would otherwise miss that window. The flags are passed along since
// setParent without them turns the dialog into a plain child widget.
int CProgressDlg::exec()
{
    QWidget* home = parentWidget();
    QWidget* work = QApplication::activeModalWidget();
    if (work != nullptr && work != this && work != home) setParent(work, windowFlags());
    // Replaces the application modality set in the constructor. It is set while the window is
    // hidden, as Qt ignores the change on a visible one.
    setWindowModality(Qt::WindowModal);
    const int result = QDialog::exec();
    // Back with its owner, so it never goes with the dialog it passed through.
    if (parentWidget() != home) setParent(home, windowFlags());
    return result;
}

void CProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    std::optional<int> pending;
    {
        std::lock_guard lock(m_mutex);
        m_shown = true;
        pending = m_pending;
        // Taken once, so showing the window again does not deliver the same result twice.
        m_pending.reset();
    }
    m_changed.notify_all();
    if (pending) {
        const int result = *pending;
        // QDialog::exec() shows the window before it starts its event loop. A done() called right
        // here would find no loop to end, so it is put off until the loop runs.
        QTimer::singleShot(0, this, [this, result] { done(result); });
    }
}

CCancellableProgressDlg::CCancellableProgressDlg(const char* caption, const char* text, const char* objectName,
                                                 QWidget* parent)
    : CProgressDlg(parent)
{
    setWindowTitle(QString::fromLatin1(caption));
    setObjectName(QString::fromLatin1(objectName));
    auto* label = new QLabel(QString::fromLatin1(text), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &CCancellableProgressDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    m_step = new QLabel(this);
    m_step->setObjectName(QStringLiteral("stepLabel"));
    m_step->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContextLabel());
    layout->addWidget(label);
    layout->addWidget(m_step);
    layout->addLayout(buttons);
}

// Can be called from a worker: the text is copied into the queued item and becomes a QString on
// the GUI thread. An empty text hides the line.
void CCancellableProgressDlg::ShowStep(const std::string& text)
{
    m_gui.Post([this, text] {
        m_step->setText(QString::fromStdString(text));
        m_step->setVisible(!text.empty());
    });
}

QString CCancellableProgressDlg::StepText() const { return m_step->text(); }

// The Cancel button, the Escape key and the close box all end here, so exec() returns
// kDialogCancelled for each of them.
void CCancellableProgressDlg::reject() { done(kDialogCancelled); }

CConnectingDlg::CConnectingDlg(QWidget* parent)
    : CCancellableProgressDlg("Connecting", "Connecting, please wait...", "connectingDialog", parent)
{
}

CAutoAnswerDlg::CAutoAnswerDlg(QWidget* parent)
    : CCancellableProgressDlg("Auto Answer", "Waiting for connection...", "autoAnswerDialog", parent)
{
}

namespace {
// Returns null for an unknown id, which SetMessage turns into an empty label and a return value of
// 1.
const char* CommunicatingText(int id)
{
    switch (id) {
    case CCommunicatingDlg::kSendingText: return "Sending updated configuration to the Orvo. Please wait...";
    case CCommunicatingDlg::kRetrievingText:
        return "Retrieving current configuration from the Orvo. Please wait...";
    case CCommunicatingDlg::kDisconnectingText: return "Disconnecting from the Orvo. Please wait...";
    default: return nullptr;
    }
}
}  // namespace

CCommunicatingDlg::CCommunicatingDlg(QWidget* parent) : CProgressDlg(parent)
{
    setWindowTitle(QStringLiteral("Communicating with Orvo"));
    setObjectName(QStringLiteral("communicatingDialog"));
    // No system menu and no close box: the transfer cannot be interrupted halfway.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_message = new QLabel(QStringLiteral("Temp string"), this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_step = new QLabel(this);
    m_step->setObjectName(QStringLiteral("stepLabel"));
    m_step->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Transfer progress"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContextLabel());
    layout->addWidget(m_message);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
    // Needs the finished layout, because it reads the margins and the size hint. The step and bar
    // are hidden only afterwards and keep their room.
    FixSize();
    ShowProgressHere(0, 0, QString());
}

// One size for the whole run, so the window never jumps: wide enough for its title and the
// longest step text, with two full lines for the message; the step and bar keep their room
// while hidden.
void CCommunicatingDlg::FixSize()
{
    const QFontMetrics metrics(font());
    QFont captionFont = font();
    captionFont.setBold(true);
    // Icon, close box and the window manager's margins beside the caption text.
    constexpr int kCaptionDecoration = 120;
    const int title = QFontMetrics(captionFont).horizontalAdvance(windowTitle()) + kCaptionDecoration;
    const int step = metrics.horizontalAdvance(QString::fromLatin1(kLongestStepText));
    int message = 0;
    for (const int id : {kSendingText, kRetrievingText, kDisconnectingText})
        message = std::max(message, metrics.horizontalAdvance(QString::fromLatin1(CommunicatingText(id))));
    // For example, with a step text of 280 pixels, a longest message of 700, "Please " at 50, a
    // title of 320 with its decoration and margins of 11 a side, content is max(280, 350 + 50, 320
    // - 22) = 400 and the window is 422 wide.
    const QMargins margins = layout()->contentsMargins();
    // A message breaks into two lines of about half its length; a word more goes on each.
    const int content = std::max({step, message / 2 + metrics.horizontalAdvance(QStringLiteral("Please ")),
                                  title - margins.left() - margins.right()});
    m_message->setFixedHeight(metrics.lineSpacing() * 2 + 2 * m_message->margin() + 4);
    m_step->setMinimumWidth(step);
    for (QWidget* part : {static_cast<QWidget*>(m_step), static_cast<QWidget*>(m_bar)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }
    setFixedWidth(content + margins.left() + margins.right());
    // Comes last, since the hint depends on the fixed message height and the retained room set
    // above.
    setFixedHeight(sizeHint().height());
}

void CCommunicatingDlg::SetContext(const QString& context)
{
    CProgressDlg::SetContext(context);
    // Set before a run starts, so the window keeps one size during it.
    setFixedHeight(sizeHint().height());
}

void CCommunicatingDlg::ResetCancel()
{
    std::lock_guard lock(m_cancelLock);
    m_cancelled = false;
}

bool CCommunicatingDlg::IsCancelled() const
{
    std::lock_guard lock(m_cancelLock);
    return m_cancelled;
}

// Only records the request, which stays set until ResetCancel; it neither closes the window nor
// stops a worker.
void CCommunicatingDlg::SetCancelled()
{
    std::lock_guard lock(m_cancelLock);
    m_cancelled = true;
}

int CCommunicatingDlg::SetMessage(int id)
{
    m_messageId = id;
    const char* text = CommunicatingText(id);
    m_message->setText(text != nullptr ? QString::fromLatin1(text) : QString());
    // Hides the progress of the run before. It is called directly and not posted, so the window is
    // already clear when it opens.
    ShowProgressHere(0, 0, QString());
    return text != nullptr ? 0 : 1;
}

QString CCommunicatingDlg::MessageText() const { return m_message->text(); }

void CCommunicatingDlg::ShowProgress(int step, int steps, const std::string& text)
{
    // Plain data across the thread boundary; the QString is made on the GUI thread.
    m_gui.Post([this, step, steps, text] { ShowProgressHere(step, steps, QString::fromStdString(text)); });
}

void CCommunicatingDlg::ShowProgressHere(int step, int steps, const QString& text)
{
    m_bar->setVisible(steps > 0);
    m_step->setVisible(steps > 0);
    if (steps <= 0) return;
    // The range goes first because QProgressBar ignores a value outside its current range: after a
    // run of 5 steps, step 8 of 12 would be lost. A range of 0 to 0 would show a busy bar, which
    // the return above prevents.
    m_bar->setRange(0, steps);
    m_bar->setValue(step);
    m_step->setText(text);
}

// Refuses requests to close the window. A worker's result still ends it, as done() does not depend
// on this handler.
void CCommunicatingDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace orvo
