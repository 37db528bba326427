/*
 * Implements the file dialog interface with Qt's own modal dialogs. Each call blocks until the
 * user answers and returns the chosen path, or an empty string after a cancel.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace orvo::ui {

QString QtFileDialogs::OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter)
{
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString QtFileDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filter, const QString& defaultSuffix)
{
    // Given a full path in place of a folder, QFileDialog opens its folder and preselects the file
    // name.
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // ExistingFile would refuse a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without an extension: with "ocf", "Site" becomes "Site.ocf".
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString QtFileDialogs::ExistingFolder(QWidget* parent, const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder, QFileDialog::ShowDirsOnly);
}

}  // namespace orvo::ui
