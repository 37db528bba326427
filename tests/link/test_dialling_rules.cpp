// Canonical telephone numbers and the dialling rules of where the modem stands.
#include "link/dialling_rules.h"
#include "link/tapi_line.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(DiallingRules, CanonicalNumbersAreTranslatedPlainOnesStay)
{
    const DiallingRules here{"1", "555", "1", "011"};
    struct Case {
        const char* number;
        DiallingRules rules;
        const char* dialled;
    };
    const Case cases[] = {
        {"+1 (555) 123-4567", here, "123-4567"},           // same area: the local number
        {"+1 (212) 123-4567", here, "1212123-4567"},       // same country: long distance
        {"+44 (20) 7946 0018", here, "01144207946 0018"},  // another country: international
        {"+1 123-4567", here, "123-4567"},                 // no area: the number in this country
        {"+49 30 1234567", here, "0114930 1234567"},
        {"  +1 (555) 1234  ", here, "1234"},
        {"(555) 123-4567", here, "(555) 123-4567"},  // not canonical: as it stands
        {"9,555-1234", here, "9,555-1234"},
        {"+1 (555) 123-4567", DiallingRules{}, "+1 (555) 123-4567"},  // no rules: as it stands
        {"+1 (5a5) 1234", here, "+1 (5a5) 1234"},                     // not a canonical number after all
        {"+1 (555", here, "+1 (555"},
        {"+ 1234", here, "+ 1234"},
        {"+1 (555)", here, "+1 (555)"},
        {"+44 (20) 7946 0018", DiallingRules{"44", "20", "0", "00"}, "7946 0018"},
        {"+44 (161) 496 0000", DiallingRules{"44", "20", "0", "00"}, "0161496 0000"},
        {"+1 (555) 123-4567", DiallingRules{"44", "20", "0", "00"}, "001555123-4567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(ApplyDiallingRules(c.number, c.rules), c.dialled);
    }
}

TEST(DiallingRules, TheLineDialsTheTranslatedNumber)
{
    TapiEnvironment environment;
    environment.loadModems = [](ModemList& list) {
        ModemEntry entry;
        entry.device = "/dev/null";
        entry.dialPrefix = "9,";
        list = ModemList({entry});
        return true;
    };
    environment.dialling = DiallingRules{"1", "555", "1", "011"};
    TapiLine line(environment);
    ASSERT_EQ(line.Initialize(), 0);
    ASSERT_EQ(line.SelectLine(0), 0);
    std::string dialable;
    ASSERT_EQ(line.TranslateAddress("+44 (20) 7946 0018", dialable), 0);
    EXPECT_EQ(dialable, "9,011442079460018");
    ASSERT_EQ(line.TranslateAddress("+1 (555) 123-4567", dialable), 0);
    EXPECT_EQ(dialable, "9,1234567");
}

}  // namespace
}  // namespace orvo
