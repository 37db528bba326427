#pragma once
// The messages service with the work it belongs to named in front of every text: while the
// station list works through several stations, each box says which one ("Retrieving st04.ocf
// (3 of 5): ..."). Without a context the messages pass through unchanged.

#include "messages/messages.h"

#include <mutex>
#include <string>

namespace orvo {

class ContextMessages : public Messages {
public:
    explicit ContextMessages(Messages& inner) : m_inner(inner) {}

    // Any thread; empty ends it.
    void SetContext(std::string context);
    std::string Context() const;
    // text with the context in front, as the boxes show it.
    std::string Named(const std::string& text) const;

    MessageAnswer Show(const Message& message) override;

private:
    Messages& m_inner;
    mutable std::mutex m_mutex;
    std::string m_context;
};

}  // namespace orvo
