#include "cli/command.h"
#include "settings/factory_passwords.h"
#include "settings/settings_scope.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <string_view>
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
    // A terminal that cannot move the cursor gets no progress line.
    const char* term = std::getenv("TERM");
    io.errorTerminal = isatty(STDERR_FILENO) != 0 && term != nullptr && std::string_view(term) != "dumb";
    return orvo::cli::RunCli(args, io);
}
