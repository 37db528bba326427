/*
 * Turns the results of the shared identity checks into message boxes for the dialogs. The three
 * field checks go through Refuse, which ties a problem text to a return code, while long line
 * warnings are joined into one box.
 */
#include "ui/identity_validation.h"

#include "model/identity_checks.h"
#include "model/orvo_configure_doc.h"

#include <cctype>

namespace orvo::ui {

namespace {
int Refuse(Messages& messages, const std::string& text, int code)
{
    // An empty text means the check found nothing wrong: no box, and 0 whatever code was passed.
    if (text.empty()) return 0;
    messages.Error(text);
    return code;
}
}  // namespace

int ValidateSystemName(Messages& messages, const std::string& name)
{
    return Refuse(messages, orvo::SystemNameProblem(name), SystemNameCheckCode(name));
}

int LocationProblem(Messages& messages, const std::string& location)
{
    return Refuse(messages, orvo::LocationProblem(location), 1);
}

int TelephoneProblem(Messages& messages, const std::string& telephone)
{
    return Refuse(messages, orvo::TelephoneProblem(telephone), 1);
}

void WarnAboutLongLines(Messages& messages, const COrvoConfigureDoc& doc)
{
    std::string text;
    for (std::string line : LongIdentityLineWarnings(doc.m_strSystemName, doc.m_strLocation, doc.m_strTelephone)) {
        // toupper needs an unsigned char value; a negative char would be undefined.
        line.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(line.front())));
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (!text.empty()) messages.Warning(text);
}

}  // namespace orvo::ui
