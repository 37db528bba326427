#pragma once
// What the system edit dialog and the changes dialog need of the console link, and the
// services both dialogs share. LinkControllerEditLink is the program's own link; tests give
// a link of their own.

#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"
#include "protocol/messages.h"
#include "ui/file_dialogs.h"
#include "ui/text_viewer.h"

#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace orvo {
class Connection;
class LinkController;
struct ChangeSet;
}  // namespace orvo

namespace orvo::ui {

class SystemEditLink {
public:
    virtual ~SystemEditLink() = default;
    virtual bool IsConnected() const = 0;
    // Over the serial port; callers test IsConnected() afterwards.
    virtual void Connect() = 0;
    // The dial-or-answer choice of a modem system; callers test IsConnected() afterwards.
    virtual void ConnectChoice(QWidget* parent) = 0;
    // 0 success, 1 not connected, 2 failed.
    virtual int SendToOrvo() = 0;
    // Nothing happens when not connected.
    virtual void Disconnect() = 0;
    // The open connection for the commands of the passwords and date/time dialogs, or null.
    virtual Connection* connection() const = 0;
    // Reads the console and compares it with the document (left the console): 0 success,
    // 1 not connected, 2 failed.
    virtual int CompareWithOrvo(std::vector<FieldDifference>& differences)
    {
        (void)differences;
        return 1;
    }
    // Reads the console, asks `confirm` with the differences, sends and verifies only those:
    // 0 verified or nothing to send, 1 not connected, 2 failed, 3 nothing was sent.
    virtual int SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm)
    {
        (void)confirm;
        return 1;
    }
};

class LinkControllerEditLink : public SystemEditLink {
public:
    explicit LinkControllerEditLink(LinkController& link) : m_link(link) {}

    bool IsConnected() const override;
    void Connect() override;
    void ConnectChoice(QWidget* parent) override;
    int SendToOrvo() override;
    void Disconnect() override;
    Connection* connection() const override;
    int CompareWithOrvo(std::vector<FieldDifference>& differences) override;
    int SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm) override;

private:
    LinkController& m_link;
};

// Connects the way the system is reached: the serial port for a direct system, otherwise the
// dial-or-answer choice. True when connected afterwards.
bool ConnectBySystem(SystemEditLink& link, const COrvoConfigureDoc& doc, QWidget* parent);

struct SystemEditServices {
    COrvoConfigureDoc& doc;
    Messages& messages;
    FileDialogs& fileDialogs;
    SystemEditLink& link;
    TextViewer& viewer;
    // Replaces the system by an empty document once the current modal step has ended.
    std::function<void()> postNewDocument;
    // How the dialogs opened from here run; empty: exec().
    std::function<int(QDialog&)> runModal;

    int RunModal(QDialog& dialog) const;
};

}  // namespace orvo::ui
