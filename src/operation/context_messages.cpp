/*
 * Puts the current context before each message's text and passes a copy on to the wrapped service.
 */
#include "operation/context_messages.h"

namespace orvo {

void ContextMessages::SetContext(std::string context)
{
    std::lock_guard lock(m_mutex);
    m_context = std::move(context);
}

std::string ContextMessages::Context() const
{
    std::lock_guard lock(m_mutex);
    return m_context;
}

std::string ContextMessages::Named(const std::string& text) const
{
    // One locked copy serves both test and prefix, even if the context changes meanwhile.
    const std::string context = Context();
    return context.empty() ? text : context + ": " + text;
}

MessageAnswer ContextMessages::Show(const Message& message)
{
    Message named = message;
    named.text = Named(message.text);
    return m_inner.Show(named);
}

}  // namespace orvo
