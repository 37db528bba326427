#include "model/identity_checks.h"

namespace orvo {

namespace {

constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|^";

}  // namespace

int SystemNameCheckCode(std::string_view name)
{
    if (name.empty()) {
        return 1;
    }
    if (name.find_first_of(kForbiddenNameCharacters) != std::string_view::npos) {
        return 2;
    }
    return 0;
}

std::string ValidateSystemName(std::string_view name)
{
    switch (SystemNameCheckCode(name)) {
    case 1: return kEnterSystemNameMessage;
    case 2: return kBadSystemNameMessage;
    default: return {};
    }
}

std::string ValidateLocation(std::string_view location)
{
    return location.find('^') != std::string_view::npos ? kBadLocationMessage : "";
}

std::string ValidateTelephone(std::string_view telephone)
{
    return telephone.find('^') != std::string_view::npos ? kBadTelephoneMessage : "";
}

std::string_view TrimLeadingWhiteSpace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace orvo
