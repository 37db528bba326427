#pragma once
// The simulator's console engine behind a fake serial device, at once and without threads:
// every write goes to the engine and whatever it answers is queued as the device's input.
// Faults are written as for the simulator's --faults option, so a failing case reads the same
// as a run against orvo-sim. The test edits the console's configuration and identity in place;
// they reach the engine before each write and the engine's stored writes come back after it.

#include "protocol/frame.h"
#include "sim/console_engine.h"
#include "sim/fault_plan.h"
#include "support/fake_serial_device.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::test {

class ConsoleOnDevice {
public:
    explicit ConsoleOnDevice(FakeSerialDevice& device) : m_device(device)
    {
        sim::ConsoleOptions options;
        options.log = [this](const std::string& line) { m_log.push_back(line); };
        m_engine = std::make_unique<sim::ConsoleEngine>(std::move(options));
        device.onWrite = [this](const Bytes& bytes) { OnWrite(bytes); };
    }

    ConsoleConfig config;
    std::string firmware = "FW 1.19   ";
    std::string serial = "SN-0000042     ";
    // Request frames the console took (answered with ACK; a nak or a silence turns one away).
    std::vector<Bytes> received;

    // From now on the console's faults are these ("11/0A:nak:4,01/02:error:*").
    void Faults(std::string_view text)
    {
        std::string error;
        auto rules = sim::ParseFaultRules(text, &error);
        ASSERT_TRUE(rules.has_value()) << text << ": " << error;
        m_engine->SetFaults(std::move(*rules));
    }
    // The reply to reads of that class and code carries these data bytes in place of the
    // configuration's, so a case can hand the program a short or odd item.
    void ReplyData(int frameClass, int code, Bytes data) { m_replyData[{frameClass, code}] = std::move(data); }

    // The item codes of the frames of one class the console took, in order.
    std::vector<int> Codes(int frameClass) const
    {
        std::vector<int> codes;
        for (const auto& f : received) {
            if (f[1] == frameClass) codes.push_back(f[2]);
        }
        return codes;
    }
    sim::ConsoleEngine& Engine() { return *m_engine; }

private:
    void OnWrite(const Bytes& bytes)
    {
        m_engine->SetConfig(config);
        m_engine->SetIdentity(firmware, serial);
        m_log.clear();
        const int before = m_engine->FramesReceived();
        const auto now = sim::SimClock::now();
        m_engine->Receive(bytes, now);
        Bytes answer = m_engine->TakeDue(now).bytes;
        config = m_engine->Config();
        const bool isFrame = m_engine->FramesReceived() > before;
        if (isFrame && !answer.empty() && answer[0] == ACK) {
            received.push_back(bytes);
            Substitute(bytes, answer);
        }
        m_device.Queue(answer);
    }

    // Puts the substitute data into the reply that follows the ACK, unless an error fault acted.
    void Substitute(const Bytes& request, Bytes& answer) const
    {
        const auto it = m_replyData.find({request[1], request[2]});
        if (it == m_replyData.end() || answer.size() < 1 + kFrameOverhead) return;
        for (const auto& line : m_log) {
            if (line.find("fault error") != std::string::npos) return;
        }
        Bytes reply = BuildFrame(request[1], request[2], it->second);
        answer.resize(1);
        answer.insert(answer.end(), reply.begin(), reply.end());
    }

    FakeSerialDevice& m_device;
    std::unique_ptr<sim::ConsoleEngine> m_engine;
    std::vector<std::string> m_log;
    std::map<std::pair<int, int>, Bytes> m_replyData;
};

}  // namespace orvo::test
