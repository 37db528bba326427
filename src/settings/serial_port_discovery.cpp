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
    const QString target = QFileInfo(systemLocation).canonicalFilePath();
    if (!target.isEmpty()) {
        const QDir dir(byIdFolder);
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
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        locations << info.systemLocation();
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(locations.begin(), locations.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    std::vector<std::string> devices;
    for (const QString& location : locations) devices.push_back(StableDeviceName(location));
    return devices;
}

}  // namespace orvo
