#pragma once
// `orvoconf send FILE --changes`: reads the console, prints what differs, and sends and
// verifies only that. Exit 0 verified or nothing to send, 1 failed or not verified (the console
// may hold part of it), 2 nothing was sent (usage, file, connection, read, or declined).

#include "cli/command.h"
#include "cli/console_session.h"

#include <chrono>
#include <string>

namespace orvo::cli {

struct SendChangesRequest {
    std::string path;
    bool yes = false;
    bool dryRun = false;  // print the differences and the frames, send nothing
    std::chrono::milliseconds pause{1000};
    bool acceptConsole = false;  // another console than the station's may be sent to
};

int RunSendChanges(CliIo& io, const ConsoleSessionOptions& options, const SendChangesRequest& request);

}  // namespace orvo::cli
