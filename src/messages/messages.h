#pragma once
// The one way any layer talks to the user: a message box with an icon and buttons.
// The desktop program shows a real box on the GUI thread (also when asked from a worker),
// the CLI prints to the terminal, and tests script the answers.

#include <optional>
#include <string>

namespace orvo {

enum class MessageIcon { kError, kInformation, kWarning, kQuestion };
enum class MessageButtons { kOk, kYesNo, kYesNoCancel, kOkCancel };
enum class MessageAnswer { kOk, kYes, kNo, kCancel };

struct Message {
    MessageIcon icon = MessageIcon::kInformation;
    MessageButtons buttons = MessageButtons::kOk;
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
        Show({MessageIcon::kError, MessageButtons::kOk, text, detail, {}, {}});
    }
    void Information(const std::string& text)
    {
        Show({MessageIcon::kInformation, MessageButtons::kOk, text, {}, {}, {}});
    }
    void Warning(const std::string& text, const std::string& detail = {})
    {
        Show({MessageIcon::kWarning, MessageButtons::kOk, text, detail, {}, {}});
    }
    // A yes/no question; true for Yes. The caller says which answer Enter gives.
    bool AskYesNo(const std::string& text, MessageAnswer defaultAnswer, MessageIcon icon = MessageIcon::kQuestion)
    {
        return Show({icon, MessageButtons::kYesNo, text, {}, {}, defaultAnswer}) == MessageAnswer::kYes;
    }
};

}  // namespace orvo
