// orvo-configure: the desktop program.
#include "settings/settings_scope.h"
#include "ui/orvo_configure_app.h"
#include "ui/program_icon.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(orvo::SettingsScope::kOrganisation);
    QApplication::setApplicationName(orvo::SettingsScope::kApplication);
    QApplication::setApplicationVersion(QStringLiteral("1.19"));
    QApplication::setDesktopFileName(QStringLiteral("orvo-configure"));
    QApplication::setWindowIcon(orvo::ui::ProgramIcon());

    orvo::ui::COrvoConfigureApp orvoApp;
    if (!orvoApp.InitInstance(QApplication::arguments())) return orvoApp.ExitCode();
    return QApplication::exec();
}
