// Every reply the program receives is acknowledged, even when the peer takes its time to read
// the ACK and the next exchange starts at once: the purge before a send must never throw away
// a byte already written.
#include "../link/pty_fixture.h"

#include "protocol/frame.h"
#include "protocol/message_transfer.h"

#include <atomic>
#include <thread>

namespace orvo {
namespace {

using test::PtyTest;

constexpr int kExchanges = 60;

TEST_F(PtyTest, EveryReplyIsAcknowledgedAcrossBackToBackExchanges)
{
    auto conn = Link(2000);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    const std::vector<std::uint8_t> request = BuildFrame(0x01, 0x01);
    const std::uint8_t data[] = {'A', 'B', 'C'};
    const std::vector<std::uint8_t> reply = BuildFrame(0x01, 0x81, data);

    std::atomic<int> unacknowledged{0};
    std::thread peer([&] {
        bool haveStx = false;  // the byte read in place of an ACK began the next request
        for (int i = 0; i < kExchanges; ++i) {
            const std::string got = haveStx ? "\x02" + ReadMaster(request.size() - 1) : ReadMaster(request.size());
            if (got.size() != request.size()) return;
            WriteMaster(std::string(1, '\x06'));
            WriteMaster(std::string(reply.begin(), reply.end()));
            // Slow to look at the answer: the program is already on its next exchange.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::string answer = ReadMaster(1);
            haveStx = answer == "\x02";
            if (answer != "\x06") ++unacknowledged;
            if (answer.empty()) return;
        }
    });

    MessageTransfer transfer(4, 0x06, 0x15, VerifyFrame, 0);
    for (int i = 0; i < kExchanges; ++i) {
        ASSERT_EQ(transfer.Send(request.data(), request.size(), *conn).Code(), 0) << "exchange " << i;
        MessageBuffer buffer(reply.size());
        ASSERT_EQ(transfer.Receive(buffer, *conn).Code(), 0) << "exchange " << i;
    }
    peer.join();
    EXPECT_EQ(unacknowledged.load(), 0);
}

}  // namespace
}  // namespace orvo
