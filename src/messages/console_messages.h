#pragma once
// The messages service of the command-line tool: prints each message on the error stream and
// asks yes/no questions on the terminal. Without a terminal a question is answered No, unless
// the caller has said yes beforehand.

#include "messages/messages.h"

#include <iosfwd>
#include <mutex>

namespace orvo {

class ConsoleMessages : public Messages {
public:
    ConsoleMessages(std::istream& in, std::ostream& err, bool interactive, bool assumeYes = false);

    MessageAnswer Show(const Message& message) override;

    // Quiet: plain information is not printed (errors, warnings and questions still are).
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    // Whether a question was answered No (or refused without a terminal).
    bool Declined() const;

    // The text as one prints it: CR LF as line breaks, no blank lines around it.
    static std::string Plain(const std::string& text);

private:
    std::istream& m_in;
    std::ostream& m_err;
    bool m_interactive;
    bool m_assumeYes;
    bool m_declined = false;
    bool m_quiet = false;
    mutable std::mutex m_mutex;
};

}  // namespace orvo
