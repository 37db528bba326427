// orvo-configure: the desktop program.
#include "orvo_version.h"
#include "settings/settings_scope.h"
#include "ui/orvo_configure_app.h"

#include <QApplication>
#include <QIcon>

#include <cstring>

namespace {

// --help and --version must answer without a display: a QApplication would abort there.
bool TextOnlyRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        for (const char* option : {"--version", "--help", "-h", "--help-all", "-?"}) {
            if (std::strcmp(arg, option) == 0) return true;
        }
    }
    return false;
}

void SetIdentity()
{
    QCoreApplication::setOrganizationName(orvo::SettingsScope::kOrganisation);
    QCoreApplication::setApplicationName(orvo::SettingsScope::kApplication);
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_VERSION));
}

}  // namespace

int main(int argc, char** argv)
{
    if (TextOnlyRequest(argc, argv)) {
        // The parser of a real start answers them and stops before any window exists.
        QCoreApplication app(argc, argv);
        SetIdentity();
        orvo::ui::COrvoConfigureApp orvoApp;
        orvoApp.InitInstance(QCoreApplication::arguments());
        return orvoApp.ExitCode();
    }

    QApplication app(argc, argv);
    SetIdentity();
    QApplication::setDesktopFileName(QStringLiteral("orvo-configure"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvo-configure")));

    orvo::ui::COrvoConfigureApp orvoApp;
    if (!orvoApp.InitInstance(QApplication::arguments())) return orvoApp.ExitCode();
    return QApplication::exec();
}
