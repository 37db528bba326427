/*
 * Lists the serial devices Qt reports and gives them names that survive renumbering.
 * StableDeviceName looks for a link to a device, and both the plain list and the detailed one go
 * through it. PortDetailsText then matches a bound name against such a detailed list to describe
 * it.
 */
#include "settings/serial_port_discovery.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>

namespace orvo {

std::string StableDeviceName(const QString& systemLocation, const QString& byIdFolder)
{
    // Links and device are compared by their real paths; a device that does not exist resolves to
    // nothing and keeps its given name.
    const QString target = QFileInfo(systemLocation).canonicalFilePath();
    if (!target.isEmpty()) {
        const QDir dir(byIdFolder);
        // Links to device nodes are no regular files, so QDir::System is needed to list them; the
        // name order fixes which link wins when several lead to the device.
        const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files, QDir::Name);
        for (const QFileInfo& link : links) {
            if (link.isSymLink() && link.canonicalFilePath() == target)
                return link.absoluteFilePath().toStdString();
        }
    }
    return systemLocation.toStdString();
}

std::vector<std::string> DiscoverSerialDevices()
{
    QStringList locations;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) locations << info.systemLocation();
    QCollator collator;
    collator.setNumericMode(true);
    // Sorted by location before the names are replaced, since by-id names need not follow the
    // device numbers.
    std::sort(locations.begin(), locations.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    std::vector<std::string> devices;
    for (const QString& location : locations) devices.push_back(StableDeviceName(location));
    return devices;
}

std::vector<SerialPortDetails> DescribeSerialDevices()
{
    std::vector<SerialPortDetails> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDetails d;
        d.systemLocation = info.systemLocation().toStdString();
        d.stableName = StableDeviceName(info.systemLocation());
        d.description = info.description().toStdString();
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            d.vidPid = QStringLiteral("%1:%2")
                           .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                           .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                           .toStdString();
        }
        d.serialNumber = info.serialNumber().toStdString();
        found.push_back(std::move(d));
    }
    return found;
}

std::string PortDetailsText(const std::string& boundDevice, const std::vector<SerialPortDetails>& found)
{
    if (boundDevice.rfind("tcp://", 0) == 0 || boundDevice.rfind("rfc2217://", 0) == 0) return "network";
    const QFileInfo file(QString::fromStdString(boundDevice));
    if (!file.exists()) return "absent";
    const std::string target = file.canonicalFilePath().toStdString();
    for (const SerialPortDetails& d : found) {
        // The port may have been bound by its stable name, its location, or another link that
        // resolves to the location.
        if (d.stableName != boundDevice && d.systemLocation != boundDevice && d.systemLocation != target) continue;
        std::string text = d.description;
        std::string ids = d.vidPid;
        if (!d.serialNumber.empty()) ids += (ids.empty() ? "" : ", ") + d.serialNumber;
        // Without a description the text is "(0403:6001, A50285BI)"; without ids the brackets are
        // left out.
        if (!ids.empty()) text += (text.empty() ? "(" : " (") + ids + ")";
        return text.empty() ? d.systemLocation : text + "  " + d.systemLocation;
    }
    return target.empty() ? boundDevice : target;
}

}  // namespace orvo
