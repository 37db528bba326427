#include "ui/dialogs/passwords_dlg.h"

#include "protocol/console_commands.h"
#include "ui/dialogs/busy_command.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvo::ui {

struct CPasswordsDlg::PasswordPair {
    QLineEdit* entry;
    QLineEdit* confirm;
    int (ConsoleConfig::*store)(std::string_view);
    CommandResult (ConsoleCommands::*write)(Connection&);
    const char* failure;
    const char* success;
};

namespace {

constexpr int kPasswordLength = 4;

// A plain password field of up to four digits: it shows one bullet per digit typed, so the
// user sees how many are still missing.
QLineEdit* MakePasswordField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(kPasswordLength);
    // Accepts up to four digits and no other character; that all four are present is asked by
    // IsComplete, not here.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kPasswordLength)), field));
    return field;
}

bool IsComplete(const QLineEdit* field) { return field->text().size() == kPasswordLength; }

void AddRow(QGridLayout* grid, int row, const char* caption, QWidget* field)
{
    auto* label = new QLabel(QString::fromLatin1(caption), field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

}  // namespace

CPasswordsDlg::CPasswordsDlg(COrvoConfigureDoc& doc, Messages& messages, const ConsoleLink& link, QWidget* parent)
    : CConfigDialog(doc, messages, parent), m_link(link)
{
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Passwords"));
    setObjectName(QStringLiteral("passwordsDialog"));

    m_manager = MakePasswordField(this, "managerPasswordEdit");
    m_managerConfirm = MakePasswordField(this, "managerConfirmEdit");
    m_attendant = MakePasswordField(this, "attendantPasswordEdit");
    m_attendantConfirm = MakePasswordField(this, "attendantConfirmEdit");
    m_setManager = new QPushButton(QStringLiteral("Set &Manager Password"), this);
    m_setManager->setObjectName(QStringLiteral("setManagerButton"));
    m_setManager->setDefault(true);
    m_setAttendant = new QPushButton(QStringLiteral("Set A&ttendant Password"), this);
    m_setAttendant->setObjectName(QStringLiteral("setAttendantButton"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);

    auto* grid = new QGridLayout;
    AddRow(grid, 0, "&New manager password:", m_manager);
    AddRow(grid, 1, "&Confirm new manager password:", m_managerConfirm);
    grid->addWidget(m_setManager, 2, 1);
    AddRow(grid, 3, "New &attendant password:", m_attendant);
    AddRow(grid, 4, "Con&firm new attendant password:", m_attendantConfirm);
    grid->addWidget(m_setAttendant, 5, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    for (QLineEdit* field : {m_manager, m_managerConfirm, m_attendant, m_attendantConfirm}) {
        connect(field, &QLineEdit::textChanged, this, &CPasswordsDlg::UpdateButtons);
    }
    connect(m_setManager, &QPushButton::clicked, this, [this] {
        SetPassword({m_manager, m_managerConfirm, &ConsoleConfig::SetManagerPassword,
                     &ConsoleCommands::WriteManagerPassword, "Error! Unable to update the manager's password.",
                     "Manager's password has been updated."});
    });
    connect(m_setAttendant, &QPushButton::clicked, this, [this] {
        SetPassword({m_attendant, m_attendantConfirm, &ConsoleConfig::SetAttendantPassword,
                     &ConsoleCommands::WriteAttendantPassword, "Error! Unable to update the attendant's password.",
                     "Attendant's password has been updated."});
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

// Looks at lengths only: 1234 and 1243 enable the button, and SetPassword then refuses the
// mismatch.
void CPasswordsDlg::UpdateButtons()
{
    m_setManager->setEnabled(IsComplete(m_manager) && IsComplete(m_managerConfirm));
    m_setAttendant->setEnabled(IsComplete(m_attendant) && IsComplete(m_attendantConfirm));
}

void CPasswordsDlg::SetPassword(const PasswordPair& pair)
{
    Connection* connection = m_link.connection();
    if (connection == nullptr) {
        Msg().Error(kNotConnectedMessage);
        return;
    }
    const QString digits = pair.entry->text();
    if (digits != pair.confirm->text()) {
        Msg().Error("Error! The new and confirm passwords do not match.");
        return;
    }
    (Config().*pair.store)(digits.toStdString());
    const CommandResult result = RunBusyCommand(this, [&] {
        ConsoleCommands commands(Config());
        commands.hooks() = m_link.CommandHooks();
        return (commands.*pair.write)(*connection);
    });
    if (!result.Ok()) {
        Msg().Error(pair.failure);
    } else {
        Msg().Information(pair.success);
    }
}

}  // namespace orvo::ui
