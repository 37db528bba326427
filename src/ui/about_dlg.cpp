/*
 * Builds the About box in its constructor: an icon beside the version text, and an OK button that
 * accepts the dialog.
 */
#include "ui/about_dlg.h"

#include "ui/program_icon.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Orvo Configure"));

    QIcon icon = QApplication::windowIcon();
    // windowIcon() is null when the application has set none; ProgramIcon() then fills the
    // picture.
    if (icon.isNull()) icon = ProgramIcon();
    // Made without a parent, like the widgets below; the layout installed on the dialog hands them
    // over, so the dialog deletes them.
    auto* picture = new QLabel;
    picture->setPixmap(icon.pixmap(48, 48));
    auto* text = new QLabel(QString::fromLatin1(kVersionText));
    text->setObjectName(QStringLiteral("versionLabel"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

}  // namespace orvo::ui
