#include "ui/system_edit_link.h"

#include "operation/connect_choice_dlg.h"
#include "operation/link_controller.h"

#include <QDialog>

namespace orvo::ui {

bool LinkControllerEditLink::IsConnected() const { return m_link.IsConnected(); }

void LinkControllerEditLink::Connect() { m_link.Connect(); }

void LinkControllerEditLink::ConnectChoice(QWidget* parent)
{
    CConnectChoiceDlg choice(m_link, parent);
    choice.exec();
}

// With the verification and the history copy the settings ask for.
int LinkControllerEditLink::SendToOrvo() { return m_link.SendToOrvoChecked(); }

int LinkControllerEditLink::CompareWithOrvo(std::vector<FieldDifference>& differences)
{
    return m_link.CompareWithOrvo(differences);
}

int LinkControllerEditLink::SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm)
{
    return m_link.SendChangesToOrvo(confirm);
}

void LinkControllerEditLink::Disconnect() { m_link.Disconnect(); }

Connection* LinkControllerEditLink::connection() const { return m_link.connection(); }

bool ConnectBySystem(SystemEditLink& link, const COrvoConfigureDoc& doc, QWidget* parent)
{
    if (doc.m_bDirectConnection != 0)
        link.Connect();
    else
        link.ConnectChoice(parent);
    return link.IsConnected();
}

int SystemEditServices::RunModal(QDialog& dialog) const
{
    return runModal ? runModal(dialog) : dialog.exec();
}

}  // namespace orvo::ui
