#pragma once
// The one way any layer talks to the user: a message box with an icon and buttons.
// The desktop program shows a real box on the GUI thread (also when asked from a worker),
// the CLI prints to the terminal, and tests script the answers.

#include <optional>
#include <string>

namespace orvo {

enum class MessageIcon { Error, Information, Warning, Question };
enum class MessageButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct Message {
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    std::string text;    // exactly as designed, "\r\n" included
    std::string detail;  // what the system knows beyond the text (errno reason); may be empty
    std::string title;   // empty: the program's name
    // The button Enter presses. Every question names its own (Yes/No/Cancel boxes); unset on a
    // question, Enter takes the answer that changes least. Questions that risk data default to No.
    std::optional<MessageAnswer> defaultAnswer;
};

class Messages {
public:
    virtual ~Messages() = default;
    // Shows the message and blocks until the user answers. Safe to call from any thread.
    virtual MessageAnswer Show(const Message& message) = 0;

    void Error(const std::string& text, const std::string& detail = {})
    {
        Show({MessageIcon::Error, MessageButtons::Ok, text, detail, {}, {}});
    }
    void Information(const std::string& text)
    {
        Show({MessageIcon::Information, MessageButtons::Ok, text, {}, {}, {}});
    }
    void Warning(const std::string& text, const std::string& detail = {})
    {
        Show({MessageIcon::Warning, MessageButtons::Ok, text, detail, {}, {}});
    }
    // A yes/no question; true for Yes. The caller says which answer Enter gives.
    bool AskYesNo(const std::string& text, MessageAnswer defaultAnswer,
                  MessageIcon icon = MessageIcon::Question)
    {
        return Show({icon, MessageButtons::YesNo, text, {}, {}, defaultAnswer}) == MessageAnswer::Yes;
    }
};

}  // namespace orvo
