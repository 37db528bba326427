#pragma once
// Where the program keeps its settings: one organisation and application name pair, stored by
// QSettings in the user's configuration folder. A demo run can use a scope of its own so it
// never touches the user's real settings.

#include <QSettings>
#include <QString>

#include <memory>

namespace orvo {

class SettingsScope {
public:
    static constexpr const char* kOrganisation = "Quillon Works, Inc";
    static constexpr const char* kApplication = "Orvo Configure";

    SettingsScope();
    SettingsScope(QString organisation, QString application);

    std::unique_ptr<QSettings> Open() const;

    const QString& Organisation() const { return m_organisation; }
    const QString& Application() const { return m_application; }

private:
    QString m_organisation;
    QString m_application;
};

}  // namespace orvo
