#pragma once
// The console link as the desktop program's view and dialogs see it: whether a console is
// connected, the two ways of connecting, the whole-configuration transfers with the program's
// send policy (verification and history copies as the settings ask), the send of only what
// changed, the comparison, the disconnect, and the open connection (with the trace hooks) for
// the commands of the passwords and date/time dialogs. LinkController is the program's link; the tests have one
// fake.

#include "protocol/message_transfer.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace orvo {

struct ChangeSet;
class Connection;
struct FieldDifference;

// How a launcher of the link ended.
enum class LinkResult {
    kDone,          // success; for a whole send also a declined one
    kNoConnection,  // no console connected: nothing was tried
    kFailed,        // a transfer failed, or the verification found the console differs
    kNothingSent,   // a send of only what changed: the read failed or the user declined
};

class ConsoleLink {
public:
    virtual ~ConsoleLink() = default;

    virtual bool IsConnected() const = 0;
    // The document's way: its serial port for a direct system, else dialling its telephone
    // number. kDone; callers test IsConnected() afterwards.
    virtual LinkResult Connect() = 0;
    // The dial-or-answer choice of a modem system, over parent. kDone; callers test
    // IsConnected().
    virtual LinkResult ConnectChoice(QWidget* parent) = 0;
    // The console's configuration into the document: kDone, kNoConnection or kFailed.
    virtual LinkResult RetrieveFromOrvo() = 0;
    // The document's configuration to the console: kDone (also declined), kNoConnection, or
    // kFailed, also when the verification the settings ask for finds the console differs.
    virtual LinkResult SendToOrvo() = 0;
    // Reads the console and compares it with the document (left the console), which stays as
    // it is: kDone, kNoConnection or kFailed.
    virtual LinkResult CompareWithOrvo(std::vector<FieldDifference>& differences) = 0;
    // Reads the console, asks `confirm` with the differences, then sends and verifies only
    // those: kDone (verified, or nothing to send), kNoConnection, kFailed (failed or not
    // verified), kNothingSent (the read failed or the user declined).
    virtual LinkResult SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm) = 0;
    // kDone; nothing happens when not connected.
    virtual LinkResult Disconnect() = 0;
    // The open connection for commands run on the GUI thread while no transfer runs; or null.
    virtual Connection* connection() const = 0;
    // Whether the user cancelled the last Connect or ConnectChoice (rather than it failing).
    virtual bool ConnectCancelled() const { return false; }
    // Names the work in the link's progress windows (the station of a batch); empty: none.
    virtual void SetContext(const std::string& context) { (void)context; }
    // Installed on the engines of those commands, so their frames are traced like the rest.
    virtual MessageTransfer::Hooks CommandHooks() const { return {}; }
};

}  // namespace orvo
