#pragma once
// The choice after creating or opening a system: fetch the console's configuration first, or
// work on the local copy. Ends with kEditResult when the system edit dialog should follow.

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvo::ui {

class COrvoConfigureView;

class CRetrieveOrEditDlg : public QDialog {
    Q_OBJECT
public:
    // Both choices end the dialog accepted; Cancel and a failed retrieve do not.
    static constexpr int kEditResult = QDialog::Accepted;

    explicit CRetrieveOrEditDlg(COrvoConfigureView& view, QWidget* parent = nullptr);

    void OnRetrieve();
    void OnEditLocal();
    // Cancel and the close box: the system is replaced by an empty document and any
    // connection ends.
    void reject() override;

private:
    COrvoConfigureView& m_view;
    QLabel* m_lastSync = nullptr;
};

}  // namespace orvo::ui
