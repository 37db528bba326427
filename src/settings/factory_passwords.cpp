/*
 * Loads the two factory passwords from the settings and installs them together as the defaults for
 * cleared configurations.
 */
#include "settings/factory_passwords.h"

#include "model/console_config.h"
#include "settings/program_settings.h"

#include <string>

namespace orvo {

namespace {
std::string ReadPassword(QSettings& settings, const char* key)
{
    const QString value = settings.value(QString::fromLatin1(key)).toString();
    const std::string digits = value.toStdString();
    // A missing key yields an empty string and fails the length test; "123" and "12a4" are
    // rejected too. Each password falls back on its own.
    bool valid = digits.size() == 4;
    for (char c : digits) valid = valid && c >= '0' && c <= '9';
    return valid ? digits : std::string(kFactoryPassword);
}
}  // namespace

void ApplyFactoryPasswords(QSettings& settings)
{
    settings.beginGroup(QString::fromLatin1(kSettingsGroup));
    const std::string manager = ReadPassword(settings, kFactoryManagerPasswordKey);
    const std::string attendant = ReadPassword(settings, kFactoryAttendantPasswordKey);
    settings.endGroup();
    SetDefaultPasswords(manager, attendant);
}

}  // namespace orvo
