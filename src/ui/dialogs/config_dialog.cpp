#include "ui/dialogs/config_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace orvo::ui {

CConfigDialog::CConfigDialog(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_messages(messages)
{
}

void CConfigDialog::Commit()
{
    m_doc.SetModifiedFlag(true);
    m_doc.m_bNeedsSync = 1;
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

QDialogButtonBox* CConfigDialog::MakeOkCancel(std::function<void()> onOk)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, std::move(onOk));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

}  // namespace orvo::ui
