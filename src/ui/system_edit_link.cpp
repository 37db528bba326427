/*
 * Connects the console link directly when the document's flag is non-zero, by ConnectChoice
 * otherwise, and runs dialogs through a replaceable hook.
 */
#include "ui/system_edit_link.h"

#include <QDialog>

namespace orvo::ui {

bool ConnectBySystem(ConsoleLink& link, const COrvoConfigureDoc& doc, QWidget* parent)
{
    if (doc.m_bDirectConnection != 0)
        link.Connect();
    else
        link.ConnectChoice(parent);
    return link.IsConnected();
}

int SystemEditServices::RunModal(QDialog& dialog) const { return runModal ? runModal(dialog) : dialog.exec(); }

}  // namespace orvo::ui
