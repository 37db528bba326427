#pragma once
// The small modal dialogs the GUI thread sits in while a worker talks to the console. A run
// starts with Prepare(); the worker waits for the dialog's window (WaitUntilShown) before its
// work and ends the run with Finish(run, result) from any thread. A result that arrives
// before the window appears is kept and ends the dialog as soon as it shows; one of an
// earlier run is ignored.

#include "operation/gui_queue.h"

#include <QDialog>
#include <QPointer>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace orvo {

// Dialog results besides the worker's own 0 (success) and -2 (failure).
inline constexpr int kDialogCancelled = 2;
inline constexpr int kWorkerSucceeded = 0;
inline constexpr int kWorkerFailed = -2;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    using Run = std::uint64_t;

    explicit CProgressDlg(QWidget* parent);

    // GUI thread, before the worker starts.
    Run Prepare();
    // Any thread.
    void Finish(Run run, int result);
    // Worker: blocks until the window of the current run is shown or Release() was called.
    void WaitUntilShown();
    // Lets a waiting worker go ahead without the window (cancel paths).
    void Release();

    // The window the user worked in when this dialog came up: messages of the operation
    // belong there, not to a progress window that is about to close.
    QWidget* WorkWindow() const { return m_workWindow.data(); }

    void setVisible(bool visible) override;
    // Modal over the window the user works in (a dialog's child while it runs), not over the
    // whole program: a window of its own, the protocol trace, stays usable.
    int exec() override;

    // GUI thread: the work this run belongs to, on a line of its own above the text (the
    // station of a batch, "Retrieving st04.ocf (3 of 5)"); empty hides the line.
    virtual void SetContext(const QString& context);
    QString Context() const;

protected:
    void showEvent(QShowEvent* event) override;
    // The context line, for the subclass's layout.
    QLabel* ContextLabel() const { return m_context; }

private:
    void FinishHere(Run run, int result);

protected:
    GuiQueue m_gui;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_shown = false;
    Run m_run = 0;
    std::optional<int> m_pending;
    QPointer<QWidget> m_workWindow;
    QLabel* m_context = nullptr;
};

// "Connecting" and "Auto Answer": a line of text and Cancel, which ends the dialog with 2.
class CCancellableProgressDlg : public CProgressDlg {
    Q_OBJECT
public:
    CCancellableProgressDlg(const char* caption, const char* text, const char* objectName, QWidget* parent);
    void reject() override;  // Escape, the close box and Cancel all mean Cancel
    // Any thread: a line under the text ("Attempt 2 of 3..."); empty hides it.
    void ShowStep(const std::string& text);
    QString StepText() const;

private:
    QLabel* m_step = nullptr;
};

class CConnectingDlg : public CCancellableProgressDlg {
    Q_OBJECT
public:
    explicit CConnectingDlg(QWidget* parent = nullptr);
};

class CAutoAnswerDlg : public CCancellableProgressDlg {
    Q_OBJECT
public:
    explicit CAutoAnswerDlg(QWidget* parent = nullptr);
};

// "Communicating with Orvo": no buttons, Escape and the close box do nothing; it ends only
// when the worker finishes. Under the text it shows the step in words and a progress bar.
class CCommunicatingDlg : public CProgressDlg {
    Q_OBJECT
public:
    static constexpr int kSendingText = 113;
    static constexpr int kRetrievingText = 114;
    static constexpr int kDisconnectingText = 115;
    // At least as wide as any step text of the transfers: the dialog's width is made for it.
    static constexpr const char* kLongestStepText = "Item 13 of 13: configuration version, pump 16 of 16";

    explicit CCommunicatingDlg(QWidget* parent = nullptr);

    void ResetCancel();
    bool IsCancelled() const;
    void SetCancelled();
    // 0; 1 (empty text) for an unknown text number.
    int SetMessage(int id);
    QString MessageText() const;
    // Any thread: the step now running; steps 0 hides the bar.
    void ShowProgress(int step, int steps, const std::string& text);
    void SetContext(const QString& context) override;

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProgressHere(int step, int steps, const QString& text);
    void FixSize();

    mutable std::mutex m_cancelLock;
    bool m_cancelled = false;
    int m_messageId = 0;
    QLabel* m_message = nullptr;
    QLabel* m_step = nullptr;
    QProgressBar* m_bar = nullptr;
};

}  // namespace orvo
