/*
 * Show settles each message in a fixed order: quiet notice, plain notice, assumed yes, no
 * terminal, then a prompt loop. It holds the mutex throughout, even while waiting for input, so
 * Declined blocks until a pending question is answered. Once set, the declined flag stays set.
 */
#include "messages/console_messages.h"

#include <istream>
#include <ostream>
#include <string>

namespace orvo {

ConsoleMessages::ConsoleMessages(std::istream& in, std::ostream& err, bool interactive, bool assumeYes)
    : m_in(in), m_err(err), m_interactive(interactive), m_assumeYes(assumeYes)
{
}

std::string ConsoleMessages::Plain(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    // Only outer line breaks go: "\r\nA\r\n\r\nB\r\n" becomes "A\n\nB".
    for (char c : text) {
        if (c != '\r') {
            plain += c;
        }
    }
    const auto first = plain.find_first_not_of('\n');
    // With nothing but line breaks, first is npos and substr would throw.
    if (first == std::string::npos) {
        return {};
    }
    const auto last = plain.find_last_not_of('\n');
    return plain.substr(first, last - first + 1);
}

bool ConsoleMessages::Declined() const
{
    std::lock_guard lock(m_mutex);
    return m_declined;
}

MessageAnswer ConsoleMessages::Show(const Message& message)
{
    std::lock_guard lock(m_mutex);
    if (m_quiet && message.icon == MessageIcon::kInformation && message.buttons == MessageButtons::kOk) {
        return MessageAnswer::kOk;
    }
    m_err << Plain(message.text) << '\n';
    if (!message.detail.empty()) {
        m_err << "  " << message.detail << '\n';
    }
    const bool question = message.buttons == MessageButtons::kYesNo ||
                          message.buttons == MessageButtons::kYesNoCancel;
    // OK/Cancel never prompts: it yields OK on a terminal, else Cancel, without marking a refusal.
    if (!question) {
        m_err.flush();
        return message.buttons == MessageButtons::kOkCancel && !m_interactive ? MessageAnswer::kCancel
                                                                              : MessageAnswer::kOk;
    }
    // Tested before the terminal check, so unattended runs can still get a yes.
    if (m_assumeYes) {
        m_err << "(yes)\n";
        return MessageAnswer::kYes;
    }
    if (!m_interactive) {
        m_err << "(no terminal to answer on: no)\n";
        m_declined = true;
        return MessageAnswer::kNo;
    }
    for (;;) {
        m_err << "[y/N] " << std::flush;
        std::string line;
        // End of input must count as No, or the loop would spin.
        if (!std::getline(m_in, line)) {
            m_declined = true;
            return MessageAnswer::kNo;
        }
        if (line == "y" || line == "Y" || line == "yes" || line == "Yes" || line == "YES") {
            return MessageAnswer::kYes;
        }
        // Enter takes the default, No; other text, such as "yep", asks again.
        if (line.empty() || line == "n" || line == "N" || line == "no" || line == "No" || line == "NO") {
            m_declined = true;
            return MessageAnswer::kNo;
        }
    }
}

}  // namespace orvo
