#include "cli/command.h"
#include "settings/factory_passwords.h"
#include "settings/settings_scope.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

namespace {
void ApplyFactoryPasswordsFromSettings()
{
    auto settings = orvo::SettingsScope().Open();
    orvo::ApplyFactoryPasswords(*settings);
}
}  // namespace

int main(int argc, char** argv)
{
    // QtCore serves the shared settings file; no event loop is needed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quillon Works, Inc");
    QCoreApplication::setApplicationName("Orvo Configure");
    ApplyFactoryPasswordsFromSettings();
    std::vector<std::string> args(argv + 1, argv + argc);
    orvo::cli::CliIo io{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0};
    return orvo::cli::RunCli(args, io);
}
