/*
 * Turns the form for a new station into a document saved to a file. OnContinue works in stages,
 * each of which can end it: convert the fields to record bytes, check them, ask for a file, start
 * a new document, fill it and save it. Up to the choice of the file the open document is left
 * alone; changes to it begin with OnNewDocument. The document, messages, file dialogs and settings
 * are held by reference, so they have to outlive the dialog.
 */
#include "ui/create_system_dlg.h"

#include "model/identity_checks.h"
#include "ui/dialogs/record_text.h"
#include "ui/document_commands.h"
#include "ui/identity_validation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace orvo::ui {

namespace {

// QFormLayout sets a buddy only for labels it makes itself from a string. These are made by hand,
// so without setBuddy the & shortcut would not lead to the field.
QLabel* Buddy(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(field);
    return label;
}

// The text as record bytes without its leading white space; the field is refused when
// Windows-1252 cannot hold it.
std::optional<std::string> FieldText(Messages& messages, QWidget* field, const QString& text)
{
    std::optional<std::string> bytes = ToRecord(text);
    if (!bytes) {
        messages.Error(kNotWindows1252Message);
        field->setFocus();
        return std::nullopt;
    }
    // The caller gets a string of its own, independent of the local bytes. An empty string is a
    // valid result here and is left to the later checks; only nullopt means refused, with the
    // message already shown.
    return std::string(TrimLeadingWhiteSpace(*bytes));
}

}  // namespace

CCreateSystemDlg::CCreateSystemDlg(COrvoConfigureDoc& doc, Messages& messages, FileDialogs& fileDialogs,
                                   const ProgramSettings& settings, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_messages(messages), m_fileDialogs(fileDialogs), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Create New System"));
    setObjectName(QStringLiteral("createSystemDialog"));

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("systemNameEdit"));
    m_location = new QPlainTextEdit;
    m_location->setObjectName(QStringLiteral("locationEdit"));
    // Tab would otherwise put a tab character into the address instead of moving on to the
    // telephone number.
    m_location->setTabChangesFocus(true);
    m_location->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for a four-line address.
    m_location->setFixedHeight(m_location->fontMetrics().lineSpacing() * 4 + 2 * (m_location->frameWidth() + 4));
    m_telephone = new QLineEdit;
    m_telephone->setObjectName(QStringLiteral("telephoneEdit"));
    m_direct = new QCheckBox(QStringLiteral("&Direct Connection"));
    m_direct->setObjectName(QStringLiteral("directConnectionCheck"));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(Buddy(QStringLiteral("System &name:"), m_name), m_name);
    form->addRow(Buddy(QStringLiteral("&Location:"), m_location), m_location);
    form->addRow(Buddy(QStringLiteral("&Telephone number:"), m_telephone), m_telephone);
    form->addRow(QString(), m_direct);

    auto* buttons = new QDialogButtonBox;
    m_continue = buttons->addButton(QStringLiteral("&Continue..."), QDialogButtonBox::AcceptRole);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_continue, &QPushButton::clicked, this, &CCreateSystemDlg::OnContinue);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    m_name->setFocus();
}

void CCreateSystemDlg::OnContinue()
{
    // The location is stored with CR LF between its lines.
    QString locationText = m_location->toPlainText();
    // toPlainText separates lines with a bare LF, so no CR is doubled: "A\nB" with 3 characters
    // becomes "A\r\nB" with 4.
    locationText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The conversions run one after another and stop at the first refusal, so the user gets one
    // message at a time, with the focus on the field concerned.
    const auto name = FieldText(m_messages, m_name, m_name->text());
    if (!name) return;
    const auto location = FieldText(m_messages, m_location, locationText);
    if (!location) return;
    const auto telephone = FieldText(m_messages, m_telephone, m_telephone->text());
    if (!telephone) return;

    // Each check gives 0 when it finds nothing wrong, and the first that does find something ends
    // the condition. The location is checked with its CR LF pairs, in the form in which it is
    // stored.
    if (ValidateSystemName(m_messages, *name) != 0 || LocationProblem(m_messages, *location) != 0 ||
        TelephoneProblem(m_messages, *telephone) != 0) {
        m_name->setFocus();
        return;
    }

    // With the default directory /data and the name North the proposal is /data/North.ocf. The
    // name is converted back from record bytes, so it comes without its leading white space.
    const QString proposed = QDir(QString::fromStdString(m_settings.defaultDirectory))
                                 .filePath(FromRecord(*name) + QStringLiteral(".ocf"));
    const QString path = m_fileDialogs.SaveFileName(this, QStringLiteral("Save Orvo Configuration"), proposed,
                                                    kSystemFileFilter, kSystemFileSuffix);
    // Cancelling the file dialog returns to the form, with the open document still as it was.
    if (path.isEmpty()) return;

    if (!m_doc.OnNewDocument()) {
        m_messages.Error(kUnableToCreateMessage);
        return;
    }
    m_doc.m_strSystemName = *name;
    m_doc.m_strLocation = *location;
    m_doc.m_strTelephone = *telephone;
    m_doc.m_bDirectConnection = m_direct->isChecked() ? 1 : 0;
    // The flags and the path are set before the save, so the file is written from a document that
    // already counts as not yet synchronised with a console.
    m_doc.SetModifiedFlag(true);
    m_doc.SetPathName(path.toStdString(), true);
    m_doc.MarkNeedsSync();

    const DocResult saved = m_doc.OnSaveDocument(path.toStdString());
    if (!saved.ok) {
        m_messages.Warning(saved.message, saved.detail);
        m_messages.Error(kUnableToSaveNewMessage);
        // The document stays filled and tied to the chosen path, but the dialog remains open.
        // Another Continue goes through all the stages again, including the choice of a file.
        return;
    }
    WarnAboutLongLines(m_messages, m_doc);
    accept();
}

}  // namespace orvo::ui
