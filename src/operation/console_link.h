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

class ConsoleLink {
public:
    virtual ~ConsoleLink() = default;

    virtual bool IsConnected() const = 0;
    // The document's way: its serial port for a direct system, else dialling its telephone
    // number. 0; callers test IsConnected() afterwards.
    virtual int Connect() = 0;
    // The dial-or-answer choice of a modem system, over parent. 0; callers test IsConnected().
    virtual int ConnectChoice(QWidget* parent) = 0;
    // The console's configuration into the document: 0 success, 1 not connected, 2 failed.
    virtual int RetrieveFromOrvo() = 0;
    // The document's configuration to the console: 0 success (or declined), 1 not connected,
    // 2 failed, also when the verification the settings ask for finds the console differs.
    virtual int SendToOrvo() = 0;
    // Reads the console and compares it with the document (left the console), which stays as
    // it is: 0 success, 1 not connected, 2 failed.
    virtual int CompareWithOrvo(std::vector<FieldDifference>& differences) = 0;
    // Reads the console, asks `confirm` with the differences, then sends and verifies only
    // those: 0 verified or nothing to send, 1 not connected, 2 failed or not verified,
    // 3 nothing was sent (the read failed or the user declined).
    virtual int SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm) = 0;
    // 0; nothing happens when not connected.
    virtual int Disconnect() = 0;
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
