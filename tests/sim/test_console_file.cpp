// The simulated console's configuration in a system file.

#include "sim/console_file.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvo::sim {
namespace {

// Writes a filled ConsoleConfig with SaveConsoleFile, reads it into a fresh one with
// LoadConsoleFile and compares the values, so one lost in either direction shows up. A second test
// gives both functions paths that cannot work and checks the error text and, for the load, the
// untouched target. The fixture gives each test its own temporary directory, removed with its
// content afterwards, and PathOf names a file inside it.
class ConsoleFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the XXXXXX in place, so the template has to be a writable string, and
        // m_dir is taken from it afterwards.
        std::string dir = (std::filesystem::temp_directory_path() / "orvo-sim-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        m_dir = dir;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TEST_F(ConsoleFileTest, SavedConfigurationLoadsBack)
{
    ConsoleConfig config;
    config.pumpMaker = 3;
    config.consoleType = 16;
    config.maxPreset = 750;
    ASSERT_EQ(config.SetProduct(2, "DSL", "Diesel"), 0);
    ASSERT_EQ(config.SetTank(4, 3, 25000000), 0);
    ASSERT_EQ(config.SetPrices(2, 1999, 2099, 2199), 0);
    ASSERT_EQ(config.SetHose(9, 6, 3, 5, 0, 0), 0);
    ASSERT_EQ(config.SetServiceType(9, 2), 0);
    ASSERT_EQ(config.SetReceiptLine(0, "Corner Fuel"), 0);
    config.keyCodes[12] = 0x30;

    const std::string path = PathOf("station.ocf");
    std::string error;
    ASSERT_TRUE(SaveConsoleFile(path, config, &error)) << error;
    ConsoleConfig loaded;
    ASSERT_TRUE(LoadConsoleFile(path, loaded, &error)) << error;

    EXPECT_EQ(loaded.pumpMaker, 3);
    EXPECT_EQ(loaded.consoleType, 16);
    EXPECT_EQ(loaded.maxPreset, 750);
    // Text fields come back padded with blanks to their full width: six letters and ten blanks
    // here, eleven characters and nine blanks for the receipt line.
    EXPECT_EQ(FieldText(loaded.productName[2]), "Diesel          ");
    EXPECT_EQ(loaded.tankAssignment[4].product, 3);
    EXPECT_EQ(loaded.tankAssignment[4].volume, 25000000u);
    EXPECT_EQ(loaded.priceAssignment[2].miniPrice, 2099);
    EXPECT_EQ(loaded.pumpSetup[9].hoses[6].product, 3);
    EXPECT_EQ(loaded.pumpSetup[9].hoses[6].firstTank, 5);
    EXPECT_EQ(loaded.pumpSetup[9].serviceType, 2);
    EXPECT_EQ(FieldText(loaded.receiptLine[0]), "Corner Fuel         ");
    EXPECT_EQ(loaded.keyCodes[12], 0x30);

    // Saving again over the file keeps it a system file that still loads.
    loaded.maxPreset = 900;
    ASSERT_TRUE(SaveConsoleFile(path, loaded, &error)) << error;
    ConsoleConfig again;
    ASSERT_TRUE(LoadConsoleFile(path, again, &error)) << error;
    EXPECT_EQ(again.maxPreset, 900);
}

TEST_F(ConsoleFileTest, MissingFileIsAnErrorAndChangesNothing)
{
    ConsoleConfig config;
    // A value set beforehand, so that a failed load that cleared or overwrote the target would be
    // noticed.
    config.maxPreset = 123;
    std::string error;
    EXPECT_FALSE(LoadConsoleFile(PathOf("absent.ocf"), config, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(config.maxPreset, 123);
    EXPECT_FALSE(SaveConsoleFile(PathOf("no/such/folder/x.ocf"), config, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace orvo::sim
