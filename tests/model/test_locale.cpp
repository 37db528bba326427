// What goes into a file or a report is the same bytes in every locale of the user.
#include "model/orvo_configure_doc.h"
#include "model/report.h"
#include "model/system_file.h"
#include "model_fixtures.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <regex>
#include <string>

namespace orvo {
namespace {

using test::LocalTime;
using test::MakeFullSystem;

// Switches the whole process to a locale for one test and puts the previous one back.
class ProcessLocale {
public:
    // setlocale with a null name only asks for the current locale. The answer is copied into a
    // string because a later setlocale call may overwrite the buffer it points to.
    explicit ProcessLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        // An unknown locale gives null and leaves the current one in force, so callers have to ask
        // Active before they trust a comparison.
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    // A copy would put the previous locale back a second time, at the wrong moment.
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

constexpr const char* kUserLocales[] = {"de_DE.UTF-8", "ja_JP.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8"};

TEST(Locale, ReportAndSystemFileBytesAreTheSameInEveryLocale)
{
    COrvoConfigureDoc doc = MakeFullSystem(4);
    doc.m_config.SetTank(1, 2, 98765);
    std::string report;
    std::string file;
    {
        ProcessLocale c("C");
        report = ReportText(doc);
        file = WriteSystemFile(doc);
    }
    // The reference is checked first, since a wrong text that is equal in every locale would pass
    // the loop. The volume 98765 has to appear as 000098.765, with a point, where German and
    // French would use a comma.
    ASSERT_NE(report.find("Volume: 000098.765"), std::string::npos);
    ASSERT_NE(report.find("Self: 1.999"), std::string::npos);
    for (const char* name : kUserLocales) {
        ProcessLocale user(name);
        if (!user.Active()) {
            ADD_FAILURE() << name << " is not installed (scripts/install-deps test installs locales-all)";
            continue;
        }
        EXPECT_EQ(ReportText(doc), report) << name;
        EXPECT_EQ(WriteSystemFile(doc), file) << name;
    }
}

TEST(Locale, LastSyncIsTheCLocalesShortDateAndTwelveHourClockInEveryLocale)
{
    const std::regex shape("[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2} (AM|PM)");
    for (const char* name : {"C", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
        ProcessLocale user(name);
        ASSERT_TRUE(user.Active()) << name;
        // Some locales have no AM or PM text for strftime, so the exact strings matter: 2:49 gives
        // 02:49 AM and 23:59 gives 11:59 PM.
        EXPECT_EQ(COrvoConfigureDoc::FormatLastSync(LocalTime(2026, 12, 21, 2, 49)), "12/21/26 02:49 AM") << name;
        EXPECT_EQ(COrvoConfigureDoc::FormatLastSync(LocalTime(2026, 12, 31, 23, 59)), "12/31/26 11:59 PM") << name;
        EXPECT_TRUE(std::regex_match(COrvoConfigureDoc::FormatLastSync(std::time(nullptr)), shape)) << name;
    }
}

}  // namespace
}  // namespace orvo
