/*
 * Holds an organisation and application name pair and opens a new QSettings on it at every call,
 * owned by the caller; the default pair is the program's own.
 */
#include "settings/settings_scope.h"

#include <utility>

namespace orvo {

SettingsScope::SettingsScope() : SettingsScope(kOrganisation, kApplication) {}

SettingsScope::SettingsScope(QString organisation, QString application)
    : m_organisation(std::move(organisation)), m_application(std::move(application))
{
}

std::unique_ptr<QSettings> SettingsScope::Open() const
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, m_organisation,
                                       m_application);
}

}  // namespace orvo
