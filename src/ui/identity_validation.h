#pragma once
// The identity checks of a system as the dialogs use them: each shows its own error box and
// returns 0 when the text is acceptable. Name: 1 empty, 2 forbidden character; location and
// telephone number: 1 caret.

#include "messages/messages.h"

#include <string>

namespace orvo {
class COrvoConfigureDoc;
}

namespace orvo::ui {

int ValidateSystemName(Messages& messages, const std::string& name);
int LocationProblem(Messages& messages, const std::string& location);
int TelephoneProblem(Messages& messages, const std::string& telephone);

// After a save: one warning box naming each identity line the Windows program would misread
// (the same texts orvoconf prints); nothing when every line fits.
void WarnAboutLongLines(Messages& messages, const COrvoConfigureDoc& doc);

}  // namespace orvo::ui
