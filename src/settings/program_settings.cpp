/*
 * Moves the program's preferences between a ProgramSettings value and a QSettings object the
 * caller owns, and picks the folder used by default. Loading starts from the struct's own defaults
 * and replaces what the store supplies; saving writes back under the same keys. Each function that
 * touches the store enters kSettingsGroup and leaves it before returning, so the caller's object
 * is back at its earlier group. Saves end with sync, so changes are written out without waiting
 * for Qt.
 */
#include "settings/program_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvo {

std::string DefaultDocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt gives an empty string when it cannot determine the location; the home folder then stands
    // in.
    if (folder.isEmpty()) folder = QDir::homePath();
    return folder.toStdString();
}

bool EnsureStandardFolder(const std::string& folder)
{
    const QString path = QString::fromStdString(folder);
    // An empty name ends here as false, an existing folder as true, whichever folder it is.
    if (folder.empty() || QFileInfo(path).isDir()) return !folder.empty();
    // Compared as exact text: the documents path with a trailing slash counts as another folder
    // and is not created.
    if (folder != DefaultDocumentsFolder()) return false;
    return QDir().mkpath(path);
}

ProgramSettings LoadProgramSettings(QSettings& settings)
{
    ProgramSettings values;
    settings.beginGroup(kSettingsGroup);
    bool ok = false;
    // ok turns false for a missing or non-numeric value, so the struct's 0 survives; a stored -1
    // converts and is kept.
    const int modem = settings.value(kModemKey).toInt(&ok);
    if (ok) values.modemIndex = modem;
    if (settings.contains(kSerialPortKey))
        values.serialPort = settings.value(kSerialPortKey).toString().toStdString();
    // Presence decides, not content: a stored empty path stays empty.
    if (settings.contains(kDefaultDirectoryKey))
        values.defaultDirectory = settings.value(kDefaultDirectoryKey).toString().toStdString();
    else
        values.defaultDirectory = DefaultDocumentsFolder();
    values.verifyAfterSend = settings.value(kVerifyAfterSendKey, values.verifyAfterSend).toBool();
    values.keepHistory = settings.value(kKeepHistoryKey, values.keepHistory).toBool();
    const auto text = [&settings](const char* key) { return settings.value(key).toString().toStdString(); };
    values.dialling.countryCode = text(kCountryCodeKey);
    values.dialling.longDistancePrefix = text(kLongDistancePrefixKey);
    values.dialling.internationalPrefix = text(kInternationalPrefixKey);
    values.dialling.areaCode = text(kAreaCodeKey);
    values.sendChangesOnly = settings.value(kSendChangesOnlyKey, values.sendChangesOnly).toBool();
    settings.endGroup();
    return values;
}

void SaveProgramSettings(QSettings& settings, const ProgramSettings& values)
{
    settings.beginGroup(kSettingsGroup);
    settings.setValue(kModemKey, values.modemIndex);
    settings.setValue(kSerialPortKey, QString::fromStdString(values.serialPort));
    settings.setValue(kDefaultDirectoryKey, QString::fromStdString(values.defaultDirectory));
    settings.setValue(kVerifyAfterSendKey, values.verifyAfterSend);
    settings.setValue(kKeepHistoryKey, values.keepHistory);
    settings.setValue(kCountryCodeKey, QString::fromStdString(values.dialling.countryCode));
    settings.setValue(kLongDistancePrefixKey, QString::fromStdString(values.dialling.longDistancePrefix));
    settings.setValue(kInternationalPrefixKey, QString::fromStdString(values.dialling.internationalPrefix));
    settings.setValue(kAreaCodeKey, QString::fromStdString(values.dialling.areaCode));
    settings.endGroup();
    settings.sync();
}

void SaveSendChangesOnly(QSettings& settings, bool sendChangesOnly)
{
    settings.beginGroup(kSettingsGroup);
    settings.setValue(kSendChangesOnlyKey, sendChangesOnly);
    settings.endGroup();
    settings.sync();
}

}  // namespace orvo
