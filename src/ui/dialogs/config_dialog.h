#pragma once
// Base of the configuration dialogs. A dialog loads the document's configuration into its
// controls, validates on OK with the record's own setters and, once its values are stored,
// calls Commit(): the document is marked modified and as needing synchronisation, and the
// system edit dialog is told to show its notice. Cancel and the close box change nothing.

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"

#include <QDialog>

#include <functional>
#include <string>

class QBoxLayout;
class QPushButton;

namespace orvo::ui {

class CConfigDialog : public QDialog {
    Q_OBJECT
public:
    CConfigDialog(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent);

signals:
    // Emitted once per OK; the system edit dialog shows "System needs synchronizing.".
    void configurationCommitted();

protected:
    COrvoConfigureDoc& Doc() { return m_doc; }
    ConsoleConfig& Config() { return m_doc.m_config; }
    Messages& Msg() { return m_messages; }

    // Marks the document, tells the parent and closes the dialog with Accepted.
    void Commit();
    // An error box with the exact text, then the focus (and selection) in the field.
    void Refuse(QWidget* field, const std::string& text);
    // The OK and Cancel pair of a configuration dialog (see ui/dialogs/dialog_parts.h), across
    // its foot or down its side; the layout that holds them, for the dialog to place.
    QBoxLayout* MakeOkCancel(Qt::Orientation orientation, std::function<void()> onOk);
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

private:
    COrvoConfigureDoc& m_doc;
    Messages& m_messages;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace orvo::ui
