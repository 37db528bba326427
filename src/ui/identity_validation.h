#pragma once
// The identity checks of a system as the dialogs use them: each shows its own error box and
// returns 0 when the text is acceptable. Name: 1 empty, 2 forbidden character; location and
// telephone number: 1 caret.

#include "protocol/messages.h"

#include <string>

namespace orvo::ui {

int ValidateSystemName(Messages& messages, const std::string& name);
int ValidateLocation(Messages& messages, const std::string& location);
int ValidateTelephone(Messages& messages, const std::string& telephone);

}  // namespace orvo::ui
