/*
 * Checks what the protocol trace prints and how messages appear on a plain terminal. The trace
 * half formats whole frames as hex text with secret bytes masked, then collects the lines that
 * hooks emit during one firmware read against a fake serial device. The message half feeds typed
 * answers through string streams into ConsoleMessages and compares the answer, the declined flag
 * and the printed text. Hooks have to be installed before the command runs, and each message case
 * gets a fresh object so that no declined flag carries over.
 */
#include "messages/console_messages.h"
#include "model/console_config.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/frame_trace.h"
#include "support/console_on_device.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvo {
namespace {

using test::Bytes;

TEST(FrameTrace, MasksPasswordDigitsAndTheirChecksumOnly)
{
    ConsoleConfig config;
    ASSERT_EQ(config.SetManagerPassword("2580"), 0);
    const Bytes password = BuildFrame(0x12, 0x0C, item_data::Password(config, config.managerPassword.data()));
    const std::string text = FormatFrame(password.data(), password.size());
    std::istringstream words(text);
    std::vector<std::string> bytes{std::istream_iterator<std::string>(words), {}};
    // Five header bytes, nine data bytes and the checksum make 15.
    ASSERT_EQ(bytes.size(), 15u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The data starts at index 5, so the digits sit at 6, 8, 10 and 12. The checksum at 14 is
        // masked too, as a sum over the frame would narrow the digits down.
        const bool secret = i == 6 || i == 8 || i == 10 || i == 12 || i == 14;
        EXPECT_EQ(bytes[i] == "**", secret) << i;
    }
    EXPECT_EQ(bytes[2], "0C");

    const Bytes other = BuildFrame(0x12, 0x07, Bytes(16, 0));
    EXPECT_EQ(FormatFrame(other.data(), other.size()).find('*'), std::string::npos);
    // 01 + 01 + 00 + 00 is 02, and FE brings that to 100 hex, a low byte of zero; the leading 02
    // does not count.
    const Bytes query = BuildFrame(0x01, 0x01);
    EXPECT_EQ(FormatFrame(query.data(), query.size()), "02 01 01 00 00 FE");
}

TEST(FrameTrace, HooksTellEveryStepOfAnExchange)
{
    auto device = std::make_shared<test::FakeSerialDevice>();
    test::ConsoleOnDevice console(*device);
    auto connection = test::OpenOver(device);
    ConsoleConfig config;
    ConsoleCommands commands(config);
    std::vector<std::string> lines;
    commands.hooks() = TraceHooks([&lines](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(commands.ReadFirmwareVersion(*connection).Code(), 0);
    // Every line starts with the milliseconds since the start.
    auto body = [](const std::string& line) {
        const auto ms = line.find(" ms ");
        EXPECT_NE(ms, std::string::npos) << line;
        EXPECT_NE(line.find_first_of("0123456789"), std::string::npos) << line;
        // Skips the four characters of " ms ", leaving for instance "> ACK". A line without that
        // mark comes back whole, so the comparisons below show it.
        return ms == std::string::npos ? line : line.substr(ms + 4);
    };
    std::vector<std::string> bodies;
    for (const auto& line : lines) bodies.push_back(body(line));
    EXPECT_EQ(bodies.front(), "> ReadFirmwareVersion  class 01 code 01 len 0: 02 01 01 00 00 FE");
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), "< ACK"), bodies.end());
    EXPECT_EQ(bodies.back(), "> ACK");
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), "# Message verified."), bodies.end());
}

struct MessagesCase {
    const char* name;
    Message message;
    std::string input;
    // False stands for input that is not a terminal: a typed y is then not taken and the answer is
    // No.
    bool interactive;
    bool assumeYes;
    MessageAnswer answer;
    bool declined;
};

TEST(ConsoleMessages, PrintsPlainTextAndAnswersQuestions)
{
    const Message question{MessageIcon::kWarning, MessageButtons::kYesNo, "Overwrite?", {}, {}, {}};
    const std::vector<MessagesCase> cases = {
        {"terminal yes", question, "y\n", true, false, MessageAnswer::kYes, false},
        {"terminal no", question, "no\n", true, false, MessageAnswer::kNo, true},
        {"terminal empty line is No", question, "\n", true, false, MessageAnswer::kNo, true},
        {"asks again on nonsense", question, "maybe\nYES\n", true, false, MessageAnswer::kYes, false},
        {"end of input", question, "", true, false, MessageAnswer::kNo, true},
        {"no terminal", question, "y\n", false, false, MessageAnswer::kNo, true},
        {"assumed yes", question, "", false, true, MessageAnswer::kYes, false},
        {"information",
         {MessageIcon::kInformation, MessageButtons::kOk, "Done.", {}, {}, {}},
         "",
         false,
         false,
         MessageAnswer::kOk,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        std::ostringstream err;
        ConsoleMessages messages(in, err, c.interactive, c.assumeYes);
        EXPECT_EQ(messages.Show(c.message), c.answer);
        EXPECT_EQ(messages.Declined(), c.declined);
        // rfind from position 0 tests for a prefix, so a prompt may follow the text.
        EXPECT_EQ(err.str().rfind(c.message.text + "\n", 0), 0u);
    }

    std::istringstream in;
    std::ostringstream err;
    ConsoleMessages messages(in, err, false);
    // Line breaks around the text go away, and the detail follows on its own line, indented by two
    // spaces.
    messages.Error("\r\nUnable to update the tank assignment.\r\n", "Permission denied.");
    EXPECT_EQ(err.str(), "Unable to update the tank assignment.\n  Permission denied.\n");
    EXPECT_EQ(ConsoleMessages::Plain("a\r\nb"), "a\nb");
    EXPECT_EQ(ConsoleMessages::Plain("\r\n"), "");
}

}  // namespace
}  // namespace orvo
