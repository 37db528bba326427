#include "ui/identity_validation.h"

#include "model/identity_checks.h"

namespace orvo::ui {

namespace {
int Refuse(Messages& messages, const std::string& text, int code)
{
    if (text.empty()) return 0;
    messages.Error(text);
    return code;
}
}  // namespace

int ValidateSystemName(Messages& messages, const std::string& name)
{
    return Refuse(messages, orvo::SystemNameProblem(name), SystemNameCheckCode(name));
}

int ValidateLocation(Messages& messages, const std::string& location)
{
    return Refuse(messages, orvo::LocationProblem(location), 1);
}

int ValidateTelephone(Messages& messages, const std::string& telephone)
{
    return Refuse(messages, orvo::TelephoneProblem(telephone), 1);
}

}  // namespace orvo::ui
