// orvoconf campaign new --not-before/--deadline/--set-clock: what it refuses, what it stores,
// and what status shows of it.
#include "campaign/campaign_store.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "model/orvo_configure_doc.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

namespace orvo::cli {
namespace {

// Runs campaign new against a saved system file and a price list to check which start and deadline
// times it refuses and how it keeps the accepted ones. SetUp writes both inputs into a temporary
// folder, and New places the window options between the price list and the system file. The
// refusal test feeds it bad windows and looks for the reason on the error stream. The other test
// reopens the stored campaign and then asks campaign status for the same window.
class CampaignWindowCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::ConfigHome().empty());
        COrvoConfigureDoc doc;
        doc.m_strSystemName = "North";
        doc.m_bDirectConnection = 1;
        doc.m_config.SetProduct(0, "REG", "Regular");
        doc.m_config.SetTank(0, 1, 10000000);
        doc.m_config.SetPrices(0, 1999, 2099, 2199);
        ASSERT_TRUE(doc.OnSaveDocument(work + "/north.ocf").ok);
        std::ofstream(work + "/prices.csv") << "product,self,mini,full\n1,2.049,,\n";
    }
    test::Outcome New(const std::string& name, std::vector<std::string> window)
    {
        std::vector<std::string> args = {"campaign", "new", work + "/" + name, "--prices", work + "/prices.csv"};
        args.insert(args.end(), window.begin(), window.end());
        args.push_back(work + "/north.ocf");
        return test::RunOrvoconf(args);
    }
    orvo::test::TempFolder folder;
    // Must stay declared after folder, because members are initialized in declaration order and
    // this path is read from it.
    std::string work = folder.path().toStdString();
};

// Gives wall-clock time without an offset, so the cases built from it hold only if the command
// reads such a time in the local zone.
std::string Local(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST_F(CampaignWindowCli, RefusesTimesItCannotKeep)
{
    const std::time_t now = std::time(nullptr);
    struct Case {
        std::vector<std::string> window;
        const char* said;
    };
    // The last window has both times in the future, start in two hours and deadline in one, so
    // only their order can be at fault.
    const Case cases[] = {
        {{"--not-before", "tomorrow"}, "--not-before: \"tomorrow\" is not a time"},
        {{"--deadline", "2027-02-30 05:00"}, "names no moment of the calendar"},
        {{"--deadline", Local(now - 60)}, "has passed"},
        {{"--not-before", Local(now + 7200), "--deadline", Local(now + 3600)}, "the deadline is not after"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh name per case, refused0 to refused3, keeps one case from running into a campaign
        // another left behind.
        const test::Outcome outcome = New("refused" + std::to_string(n++), c.window);
        EXPECT_EQ(outcome.code, kExitUsage) << c.said;
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    }
}

TEST_F(CampaignWindowCli, StoresTheWindowAsUtcAndStatusShowsIt)
{
    const test::Outcome outcome = New("spring", {"--not-before", "2099-01-05T05:00:00+01:00", "--deadline",
                                                 "2099-01-05T05:45:00+01:00", "--set-clock"});
    ASSERT_EQ(outcome.code, kExitOk) << outcome.err << outcome.out;
    EXPECT_NE(outcome.out.find("\nNot before "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nThe consoles' clocks are set to this machine's.\n"), std::string::npos);
    const auto store = campaign::CampaignStore::OpenReadOnly(work + "/spring.orvocampaign");
    const campaign::CampaignSchedule schedule = store->Schedule();
    // 05:00 at +01:00 is 04:00 UTC on 2099-01-05, which is 4071268800 seconds after the epoch,
    // kept in milliseconds. The deadline adds 45 minutes, or 2700000.
    EXPECT_EQ(schedule.notBeforeMs, 4071268800000);
    EXPECT_EQ(schedule.deadlineMs, 4071268800000 + 45 * 60 * 1000);
    EXPECT_EQ(schedule.zone, "+01:00");
    EXPECT_TRUE(schedule.setClock);
    const test::Outcome status = test::RunOrvoconf({"campaign", "status", work + "/spring"});
    // rfind with position 0 matches only at the very start, so the window must open the status
    // output.
    EXPECT_EQ(status.out.rfind("Not before ", 0), 0u) << status.out;
    EXPECT_NE(status.out.find("\nDeadline "), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("North: pending\n"), std::string::npos) << status.out;
}

}  // namespace
}  // namespace orvo::cli
