/*
 * Shows the program settings in a dialog and writes them back on OK. The constructor builds the
 * controls, lays them out, connects them and only then loads values, and each step relies on the
 * one before. The port and modem lists are filled from the services handed in and stay empty
 * without them. The campaign database is read and written through the settings scope, apart from
 * the other values, which come from m_settings. On OK the input is checked first, then stored, and
 * m_settings follows last.
 */
#include "ui/program_settings_dlg.h"

#include "campaign/pg_connection.h"
#include "link/network_device.h"
#include "link/port_map.h"
#include "settings/campaign_settings.h"
#include "settings/serial_port_discovery.h"
#include "ui/database_field.h"
#include "ui/dialogs/dialog_parts.h"
#include "ui/test_connection_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo::ui {

namespace {

// Ties the label's "&" shortcut to the field. QFormLayout does this by itself only when the field
// is a widget, and the port and directory rows are layouts.
QLabel* Buddy(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

QString AskDevicePath(QWidget* parent)
{
    // Cancel gives an empty string, the same as blank input, and OnAddPort treats both as nothing
    // to add.
    return QInputDialog::getText(parent, QStringLiteral("Add Port"),
                                 QStringLiteral("Device path (for example /dev/ttyUSB0, tcp://HOST:PORT or "
                                                "rfc2217://HOST:PORT):"))
        .trimmed();
}

// Creates the folder when it is missing, one level only.
bool EnsureFolder(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A path that exists but is a file counts as a failure. For a missing one, mkdir needs the
    // parent to be there: "/srv/a/b" fails while "/srv/a" is missing.
    if (info.exists()) return info.isDir();
    return QDir().mkdir(path);
}

}  // namespace

QString WithoutTrailingSlashes(const QString& path)
{
    // "/srv/orvo//" becomes "/srv/orvo". The size test keeps the root: "/" stays "/" and does not
    // turn into an empty path.
    QString result = path;
    while (result.size() > 1 && result.endsWith(QLatin1Char('/'))) result.chop(1);
    return result;
}

CProgramSettingsDlg::CProgramSettingsDlg(ProgramSettings& settings, SettingsScope scope, PortServices services,
                                         Messages& messages, FileDialogs& fileDialogs, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_scope(std::move(scope)),
      m_services(std::move(services)),
      m_messages(messages),
      m_fileDialogs(fileDialogs),
      m_askDevicePath(AskDevicePath)
{
    BuildControls();
    LayOut();
    Wire();
    Load();
}

void CProgramSettingsDlg::BuildControls()
{
    setObjectName(QStringLiteral("programSettingsDialog"));
    setWindowTitle(QStringLiteral("Program Settings"));

    m_modem = new QComboBox;
    m_modem->setObjectName(QStringLiteral("modemCombo"));
    m_port = new QComboBox;
    m_port->setObjectName(QStringLiteral("serialPortCombo"));
    m_device = new QLabel;
    m_device->setObjectName(QStringLiteral("portDeviceLabel"));
    m_device->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A by-id device name is long; it must not widen the dialog (the tooltip has it whole).
    m_device->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Its name is the path it shows; the caption describes it.
    m_device->setAccessibleDescription(QStringLiteral("Serial port device"));
    m_addPort = new QPushButton(QStringLiteral("&Add Port..."));
    m_addPort->setObjectName(QStringLiteral("addPortButton"));
    m_testConnection = new QPushButton(QStringLiteral("&Test Connection..."));
    m_testConnection->setObjectName(QStringLiteral("testConnectionButton"));
    m_details = new QLabel;
    m_details->setObjectName(QStringLiteral("portDetailsLabel"));
    m_details->setAccessibleDescription(QStringLiteral("Serial port details"));
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_directory = new QLineEdit;
    m_directory->setObjectName(QStringLiteral("defaultDirectoryEdit"));
    m_browse = new QPushButton(QStringLiteral("&Browse..."));
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_verifyAfterSend = new QCheckBox(QStringLiteral("&Verify after sending"));
    m_verifyAfterSend->setObjectName(QStringLiteral("verifyAfterSendCheck"));
    m_keepHistory = new QCheckBox(QStringLiteral("Keep &history"));
    m_keepHistory->setObjectName(QStringLiteral("keepHistoryCheck"));

    // Dialling rules, for telephone numbers written as "+CC (AREA) NUMBER": digits only.
    const auto digitsEdit = [](const char* name, int length) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        // The pattern must match the whole text, so a length of 3 allows "", "4" and "444" but
        // neither "4444" nor "+44". Empty is allowed because a rule may be left unset. The edit is
        // the validator's parent and deletes it.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(length)), edit));
        return edit;
    };
    m_countryCode = digitsEdit("countryCodeEdit", 3);
    m_areaCode = digitsEdit("areaCodeEdit", 6);
    m_longDistancePrefix = digitsEdit("longDistancePrefixEdit", 4);
    m_internationalPrefix = digitsEdit("internationalPrefixEdit", 4);
    m_database = new CDatabaseField;
}

void CProgramSettingsDlg::LayOut()
{
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port);
    portRow->addWidget(m_device, 1);
    portRow->addWidget(m_addPort);
    portRow->addWidget(m_testConnection);
    auto* directoryRow = new QHBoxLayout;
    directoryRow->addWidget(m_directory, 1);
    directoryRow->addWidget(m_browse);

    auto* form = new QFormLayout;
    form->addRow(Buddy(QStringLiteral("&Modem:"), m_modem), m_modem);
    form->addRow(Buddy(QStringLiteral("&Serial port:"), m_port), portRow);
    form->addRow(QString(), m_details);
    form->addRow(Buddy(QStringLiteral("&Default directory path:"), m_directory), directoryRow);
    form->addRow(QString(), m_verifyAfterSend);
    form->addRow(QString(), m_keepHistory);
    form->addRow(Buddy(QStringLiteral("C&ountry code:"), m_countryCode), m_countryCode);
    form->addRow(Buddy(QStringLiteral("A&rea code:"), m_areaCode), m_areaCode);
    form->addRow(Buddy(QStringLiteral("&Long distance prefix:"), m_longDistancePrefix), m_longDistancePrefix);
    form->addRow(Buddy(QStringLiteral("&International prefix:"), m_internationalPrefix), m_internationalPrefix);
    form->addRow(Buddy(QStringLiteral("&Campaign database:"), m_database), m_database);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // OK goes through the overridden accept, which can refuse and leave the dialog open.
    layout->addLayout(MakeOkCancel(*this, Qt::Horizontal, [this] { accept(); }).layout);
    setMinimumWidth(560);
}

void CProgramSettingsDlg::Wire()
{
    connect(m_browse, &QPushButton::clicked, this, &CProgramSettingsDlg::OnBrowse);
    connect(m_addPort, &QPushButton::clicked, this, &CProgramSettingsDlg::OnAddPort);
    connect(m_testConnection, &QPushButton::clicked, this, &CProgramSettingsDlg::OnTestConnection);
    connect(m_port, &QComboBox::currentIndexChanged, this, &CProgramSettingsDlg::ShowSelectedDevice);
}

void CProgramSettingsDlg::Load()
{
    // Devices found since the last run get their COM names before the list is shown.
    if (m_services.ports != nullptr && m_services.discoverDevices)
        RefreshPortMap(*m_services.ports, m_services.discoverDevices());
    // Must come after the port map refresh above, or newly found devices would be absent from the
    // list and a saved port among them could not be selected.
    FillPorts(QString::fromStdString(m_settings.serialPort));

    FillModems(m_settings.modemIndex);
    m_directory->setText(QString::fromStdString(m_settings.defaultDirectory));
    m_verifyAfterSend->setChecked(m_settings.verifyAfterSend);
    m_keepHistory->setChecked(m_settings.keepHistory);
    m_countryCode->setText(QString::fromStdString(m_settings.dialling.countryCode));
    m_areaCode->setText(QString::fromStdString(m_settings.dialling.areaCode));
    m_longDistancePrefix->setText(QString::fromStdString(m_settings.dialling.longDistancePrefix));
    m_internationalPrefix->setText(QString::fromStdString(m_settings.dialling.internationalPrefix));
    // Not part of ProgramSettings, so it is read from the settings store itself. The object from
    // Open lives until the end of this statement, which is long enough to read the value.
    m_database->SetConninfo(CampaignSettings(*m_scope.Open()).Database());
}

// Takes the index by value, so OnAddPort can pass the current one and have it restored although
// clear() resets the combo first.
void CProgramSettingsDlg::FillModems(int select)
{
    m_modem->clear();
    if (m_services.modems != nullptr) {
        std::vector<std::string> names;
        FillModemList(names, *m_services.modems);
        for (const std::string& name : names) m_modem->addItem(QString::fromStdString(name));
    }
    // An index outside the new list selects nothing. With 4 modems, 3 picks the last one, while 4
    // and -1 both give no selection.
    m_modem->setCurrentIndex(select >= 0 && select < m_modem->count() ? select : -1);
}

void CProgramSettingsDlg::FillPorts(const QString& select)
{
    m_port->clear();
    if (m_services.ports != nullptr) {
        EnumerateSerialPorts(*m_services.ports, [this](const std::string& name) {
            m_port->addItem(QString::fromStdString(name));
            return true;
        });
    }
    // Stays -1 when the saved name is not in the list, so the combo shows no port rather than the
    // first one, which Qt selects by itself while items are added.
    int selected = -1;
    for (int i = 0; i < m_port->count(); ++i) {
        // Case does not matter: a setting saved as "com3" finds the entry "COM3".
        if (m_port->itemText(i).compare(select, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    m_port->setCurrentIndex(selected);
    // Called directly because the combo signals only a change of index: if the wanted port is the
    // first one, it is already current and setCurrentIndex stays silent.
    ShowSelectedDevice();
}

void CProgramSettingsDlg::ShowSelectedDevice()
{
    // Without a selection or a port map there is no name to resolve to a device.
    if (m_port->currentIndex() < 0 || m_services.ports == nullptr) {
        m_device->clear();
        return;
    }
    const std::string device = ResolvePortName(m_port->currentText().toStdString(), m_services.ports);
    m_device->setText(QString::fromStdString(device));
    m_device->setToolTip(m_device->text());
    // An empty device means that the port name resolves to nothing at present, which is shown as
    // "absent" and not left blank.
    const std::string details = device.empty() ? std::string("absent")
                                               : PortDetailsText(device, DescribeSerialDevices());
    // Details that merely repeat the device path are dropped, since the label beside the combo
    // already shows it.
    m_details->setText(details == device ? QString() : QString::fromStdString(details));
}

void CProgramSettingsDlg::OnTestConnection()
{
    DoctorRequest request;
    request.port = m_port->currentText().toStdString();
    // Without a port map the name itself serves as the path.
    request.path = m_services.ports != nullptr ? ResolvePortName(request.port, m_services.ports) : request.port;
    CTestConnectionDlg dialog(request, this);
    // When set, m_runTest gets the finished dialog in place of exec(), so a caller can drive it
    // without a modal loop.
    if (m_runTest) {
        m_runTest(dialog);
    } else {
        dialog.exec();
    }
}

void CProgramSettingsDlg::OnBrowse()
{
    // The dialog opens at the folder now in the field; an empty answer leaves that text alone.
    const QString folder = m_fileDialogs.ExistingFolder(this, QString(), m_directory->text());
    if (!folder.isEmpty()) m_directory->setText(QDir::toNativeSeparators(folder));
}

void CProgramSettingsDlg::OnAddPort()
{
    const QString path = m_askDevicePath(this);
    if (path.isEmpty()) return;
    // Looks for control characters inside the path, such as a tab or a line break; those at the
    // ends are already gone when the default prompt has trimmed its answer.
    const bool control = std::any_of(path.cbegin(), path.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    NetworkPort network;
    std::string ignored;
    // Must both look like a network port and parse as one. The parser's own error text is dropped
    // because every bad entry gets the same message.
    const bool networkPort = IsNetworkPortName(path.toStdString()) &&
                             ParseNetworkPort(path.toStdString(), network, ignored);
    if ((!QDir::isAbsolutePath(path) && !networkPort) || control) {
        m_messages.Error(kBadDevicePathMessage);
        return;
    }
    // Only device paths are normalised, so "/dev//ttyUSB0" is added as "/dev/ttyUSB0". A network
    // name is passed as typed, since cleanPath would reduce its "//" to a single slash.
    const std::string name = m_services.ports != nullptr
                                 ? AddPort(*m_services.ports,
                                           networkPort ? path.toStdString() : QDir::cleanPath(path).toStdString())
                                 : std::string();
    // Empty both when the port could not be added and when there is no port map to add it to.
    if (name.empty()) {
        m_messages.Error(kUnableToAddPortMessage);
        return;
    }
    // Selects the new port at once by the name that AddPort gave it.
    FillPorts(QString::fromStdString(name));
    // Without modems of its own the modem list is one per port: the new port is one of them.
    FillModems(m_modem->currentIndex());
}

// All checks come before anything is stored, so a refused OK leaves the settings as they were and
// the dialog open for correction.
void CProgramSettingsDlg::accept()
{
    const QString text = m_directory->text();
    if (!EnsureFolder(text)) {
        m_messages.Show(
            {MessageIcon::kError, MessageButtons::kOk, kUnableToCreateDirectoryMessage, {}, "Error", {}});
        return;
    }
    // Typed in, a password would land in the settings file in the clear.
    const std::string database = m_database->Conninfo();
    // Only a changed value is checked, so an entry that came from the settings does not block OK
    // when the user edits something else.
    if (m_database->Changed() && campaign::ConninfoHasPassword(database)) {
        m_messages.Error(kPasswordInSettingsMessage);
        m_database->setFocus();
        return;
    }
    // Starts from a copy of the current settings, so whatever is not set below keeps its value,
    // the serial port among them when none is chosen.
    ProgramSettings values = m_settings;
    values.modemIndex = m_modem->currentIndex();
    // With no port chosen the previous port stays.
    if (m_port->currentIndex() >= 0) values.serialPort = m_port->currentText().toStdString();
    // The folder was checked as typed but is stored without trailing slashes, so "/srv/orvo/" and
    // "/srv/orvo" end up as the same setting.
    values.defaultDirectory = WithoutTrailingSlashes(text).toStdString();
    values.verifyAfterSend = m_verifyAfterSend->isChecked();
    values.keepHistory = m_keepHistory->isChecked();
    values.dialling.countryCode = m_countryCode->text().toStdString();
    values.dialling.areaCode = m_areaCode->text().toStdString();
    values.dialling.longDistancePrefix = m_longDistancePrefix->text().toStdString();
    values.dialling.internationalPrefix = m_internationalPrefix->text().toStdString();
    {
        // The block ends the life of the opened store before the dialog reports success. Both
        // kinds of settings go through this one object, and the database entry is written only
        // when it was edited.
        auto stored = m_scope.Open();
        SaveProgramSettings(*stored, values);
        if (m_database->Changed()) CampaignSettings(*stored).SetDatabase(database);
    }
    // Comes after the store has been written, so the values in memory do not run ahead of the
    // saved ones.
    m_settings = values;
    QDialog::accept();
}

}  // namespace orvo::ui
