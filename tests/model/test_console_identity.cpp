// Which console a station is: the identification kept beside its history, and the check of
// the console that answers against it.
#include "model/console_identity.h"
#include "model/orvo_configure_doc.h"

#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// Builds the part of a console's answer that identifies it and leaves every other field as
// ConsoleConfig constructs it. The characters are copied without a terminator or length check, so
// an argument must fit its field.
ConsoleConfig Answering(const std::string& serial, const std::string& firmware = "ORV 4.12")
{
    ConsoleConfig config;
    std::copy(serial.begin(), serial.end(), config.serialNumber.begin());
    std::copy(firmware.begin(), firmware.end(), config.firmwareVersion.begin());
    return config;
}

TEST(ConsoleIdentity, AHistoryEntryBelongsToItsStation)
{
    EXPECT_EQ(StationOfPath("/s/st.ocf.history/20261221-091500-before-send.ocf"), "/s/st.ocf");
    EXPECT_EQ(StationOfPath("/s/st.ocf"), "/s/st.ocf");
    // A history folder is named after its station file plus ".history". Here nothing stands before
    // the suffix, so there is no station to derive and the path comes back unchanged.
    EXPECT_EQ(StationOfPath("/s/.history/x.ocf"), "/s/.history/x.ocf");
    EXPECT_EQ(ConsoleIdentityPath("/s/st.ocf"), "/s/st.ocf.console");
}

TEST(ConsoleIdentity, AnyConsoleBytesAreRecordedAndReadBack)
{
    TempDir dir;
    const std::string station = dir.File("st.ocf");
    // The second identity holds a backslash, an equals sign, a line break, control bytes and a
    // byte above ASCII, which would break or blur a "key=value" line if written raw. The third
    // shows that a record with empty values still counts as a record. Each pass overwrites the
    // record of the pass before.
    for (const ConsoleIdentity& identity :
         {ConsoleIdentity{"SN-0000042", "ORV 4.12"}, ConsoleIdentity{"A\\B=C\r\n\x7f\xe9", "x\x01y"},
          ConsoleIdentity{"", ""}}) {
        ASSERT_EQ(RecordConsole(station, identity), "");
        const std::optional<ConsoleIdentity> read = RecordedConsole(station);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, identity);
    }
    // On disk the value reads bad\x4, an escape with a single hex digit. It must give no record at
    // all rather than a wrong serial number.
    WriteAll(ConsoleIdentityPath(station), "[Console]\r\nSerial Number=bad\\x4\r\n");
    EXPECT_FALSE(RecordedConsole(station).has_value()) << "unreadable counts as none";
    EXPECT_FALSE(RecordedConsole(dir.File("other.ocf")).has_value());
    EXPECT_FALSE(RecordedConsole("").has_value());
}

TEST(ConsoleIdentity, TheFirstConsoleIsTakenAnotherOneOnlyWhenAccepted)
{
    TempDir dir;
    const std::string station = dir.File("st.ocf");
    const std::string entry = dir.File("st.ocf.history/20261221-091500-sent.ocf");
    // One row of a sequence: the rows share the record on disk, so recordedAfter of one row is the
    // starting point of the next and their order matters.
    struct Step {
        const char* name;
        std::string path;  // the file sent: the station or one of its history entries
        ConsoleConfig answered;
        bool accept;
        bool admitted;
        std::string refusal;
        std::string recordedAfter;
    };
    // The first answer pads its serial with spaces, yet "SN-1" is recorded and the unpadded answer
    // of the second row counts as the same console.
    const std::vector<Step> steps = {
        {"none recorded: the first is taken", station, Answering("SN-1     "), false, true, "", "SN-1"},
        {"the same console", station, Answering("SN-1"), false, true, "", "SN-1"},
        {"another console", station, Answering("SN-2"), false, false,
         "another console answered (serial SN-2, this station's console is SN-1)", "SN-1"},
        {"another console, through a history entry", entry, Answering("SN-2"), false, false,
         "another console answered (serial SN-2, this station's console is SN-1)", "SN-1"},
        {"another console accepted", station, Answering("SN-2"), true, true, "", "SN-2"},
        {"the old one is now the other one", station, Answering("SN-1"), false, false,
         "another console answered (serial SN-1, this station's console is SN-2)", "SN-2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const ConsoleAdmission admission = AdmitConsole(step.path, step.answered, step.accept);
        EXPECT_EQ(admission.admitted, step.admitted);
        EXPECT_EQ(admission.refusal, step.refusal);
        EXPECT_EQ(admission.warning, "");
        // The record is looked up through the station even when the row sent a history entry,
        // which shows that both paths share one record. A refused console must leave it untouched.
        ASSERT_TRUE(RecordedConsole(station).has_value());
        EXPECT_EQ(RecordedConsole(station)->serialNumber, step.recordedAfter);
    }
    // A firmware upgrade keeps the console what it is; the version recorded follows it.
    EXPECT_TRUE(AdmitConsole(station, Answering("SN-2", "ORV 5.0"), false).admitted);
    // The loop ended with SN-2 recorded. The same serial with other firmware is admitted without
    // acceptance, so only the serial decides.
    EXPECT_EQ(RecordedConsole(station)->firmwareVersion, "ORV 5.0");
    // A system without a file has no console of its own.
    EXPECT_TRUE(AdmitConsole("", Answering("SN-9"), false).admitted);
}

TEST(ConsoleIdentity, ARecordThatCannotBeWrittenIsAWarningNotARefusal)
{
    TempDir dir;
    const std::string folder = dir.File("ro");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Root passes the mode bits, so the folder would stay writable and the failure under test
    // would not happen.
    if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "the folder stays writable for this user";
    const ConsoleAdmission admission = AdmitConsole(folder + "/st.ocf", Answering("SN-1"), false);
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(admission.admitted);
    EXPECT_NE(admission.warning.find("Unable to record the console in " + folder + "/st.ocf.console."),
              std::string::npos)
        << admission.warning;
}

}  // namespace
}  // namespace orvo
