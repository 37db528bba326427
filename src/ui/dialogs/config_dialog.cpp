/*
 * Closes a configuration dialog once its values are stored, sends the user back to a refused
 * field, and gives subclasses their button pair.
 */
#include "ui/dialogs/config_dialog.h"

#include "ui/dialogs/dialog_parts.h"

#include <QLineEdit>

namespace orvo::ui {

CConfigDialog::CConfigDialog(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_messages(messages)
{
}

void CConfigDialog::Commit()
{
    m_doc.SetModifiedFlag(true);
    m_doc.MarkNeedsSync();
    // The flags are set first, so a receiver already finds the document marked.
    emit configurationCommitted();
    accept();
}

void CConfigDialog::Refuse(QWidget* field, const std::string& text)
{
    m_messages.Error(text);
    if (field == nullptr) return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

QBoxLayout* CConfigDialog::MakeOkCancel(Qt::Orientation orientation, std::function<void()> onOk)
{
    // Qualified, because the member of the same name hides the free function.
    const OkCancelButtons made = orvo::ui::MakeOkCancel(*this, orientation, std::move(onOk));
    m_okButton = made.ok;
    m_cancelButton = made.cancel;
    return made.layout;
}

}  // namespace orvo::ui
