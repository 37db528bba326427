#pragma once
// "Program Settings": the modem, the serial port of direct connections, the default folder,
// whether sends are verified and a history is kept, and the campaign database (shared with
// orvoconf campaign's default; no password is kept). OK creates the folder when needed (one
// level) and stores every value; Cancel changes nothing. The serial port list shows the COM names of the port map,
// with the device of the selected name beside it; "Add Port..." binds a device the system does not discover itself
// (pseudo-terminals, links) to the next free COM name.

#include "link/modem_list.h"
#include "link/port_map.h"
#include "messages/messages.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/file_dialogs.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvo::ui {

class CDatabaseField;

inline constexpr const char* kUnableToCreateDirectoryMessage =
    "Unable to create default directory. Please select a valid directory name.";
inline constexpr const char* kBadDevicePathMessage =
    "Please enter the full path of a serial device, for example /dev/ttyUSB0.";
inline constexpr const char* kUnableToAddPortMessage = "Unable to add the port: the port list cannot be written.";
inline constexpr const char* kPasswordInSettingsMessage =
    "The settings keep no password: leave it out of the campaign database and put it in ~/.pgpass or "
    "PGPASSWORD.";

// What the dialog lists from: the port map, the modem list and the devices found on the system.
struct PortServices {
    PortMapStore* ports = nullptr;
    ModemListStore* modems = nullptr;
    std::function<std::vector<std::string>()> discoverDevices;
};

// "/data/" becomes "/data"; "/" stays.
QString WithoutTrailingSlashes(const QString& path);

class CProgramSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CProgramSettingsDlg(ProgramSettings& settings, SettingsScope scope, PortServices services, Messages& messages,
                        FileDialogs& fileDialogs, QWidget* parent = nullptr);

    // Asks for the device path of "Add Port..."; empty for cancel.
    void SetDevicePathPrompt(std::function<QString(QWidget*)> prompt) { m_askDevicePath = std::move(prompt); }

    void OnBrowse();
    void OnAddPort();
    void OnTestConnection();
    // Tests run the Test Connection dialog themselves.
    void SetTestConnectionRunner(std::function<void(QDialog&)> runner) { m_runTest = std::move(runner); }
    void accept() override;

private:
    // The constructor's steps, in this order.
    void BuildControls();
    void LayOut();
    void Wire();
    void Load();

    // The modem list as the store gives it now, `select` chosen when it is there.
    void FillModems(int select);
    void FillPorts(const QString& select);
    void ShowSelectedDevice();

    ProgramSettings& m_settings;
    SettingsScope m_scope;
    PortServices m_services;
    Messages& m_messages;
    FileDialogs& m_fileDialogs;
    std::function<QString(QWidget*)> m_askDevicePath;

    QComboBox* m_modem = nullptr;
    QComboBox* m_port = nullptr;
    QLabel* m_device = nullptr;
    QLabel* m_details = nullptr;
    QPushButton* m_addPort = nullptr;
    QPushButton* m_testConnection = nullptr;
    QPushButton* m_browse = nullptr;
    std::function<void(QDialog&)> m_runTest;
    QLineEdit* m_directory = nullptr;
    QCheckBox* m_verifyAfterSend = nullptr;
    QCheckBox* m_keepHistory = nullptr;
    // Dialling rules: country code, area code, long distance and international prefixes.
    QLineEdit* m_countryCode = nullptr;
    QLineEdit* m_areaCode = nullptr;
    QLineEdit* m_longDistancePrefix = nullptr;
    QLineEdit* m_internationalPrefix = nullptr;
    CDatabaseField* m_database = nullptr;
};

}  // namespace orvo::ui
