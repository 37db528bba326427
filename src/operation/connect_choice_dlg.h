#pragma once
// The dial-or-answer choice for a modem system. "Continue..." runs the chosen mode while the
// choice stays on screen, disabled, and ends it with 1; Cancel ends it with 2. Callers test
// LinkController::IsConnected() afterwards.

#include <QDialog>

class QRadioButton;

namespace orvo {

class LinkController;

class CConnectChoiceDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDial = 0;
    static constexpr int kAutoAnswer = 1;
    static constexpr int kContinued = 1;
    static constexpr int kCancelled = 2;

    explicit CConnectChoiceDlg(LinkController& link, QWidget* parent = nullptr);

    int Method() const;
    void reject() override { done(kCancelled); }

private:
    void OnContinue();

    LinkController& m_link;
    QRadioButton* m_dial = nullptr;
    QRadioButton* m_answer = nullptr;
};

}  // namespace orvo
