#pragma once
// A serial device for protocol tests: records every write and answers from a script or a
// small console stand-in, at once and without threads. A read that finds too few bytes times
// out at once.

#include "link/connection.h"
#include "link/serial_device.h"
#include "model/console_config.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvo::test {

using Bytes = std::vector<std::uint8_t>;

class ScriptedDevice : public SerialDevice {
public:
    // Called with every write; may queue input.
    std::function<void(const Bytes&)> onWrite;
    // Called when a read times out, before it returns (a late byte arrives).
    std::function<void()> onReadTimeout;

    std::vector<Bytes> writes;
    std::deque<std::uint8_t> input;
    int inputPurges = 0;
    int readTimeouts = 0;

    void Queue(const Bytes& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

    int Open(const std::string&) override { m_open = true; return 0; }
    int Close() override { m_open = false; return 0; }
    bool IsOpen() const override { return m_open; }
    int ReadCapabilities(SerialCapabilities& caps) override
    {
        caps.settableParams = 0xF;
        caps.settableBaud = 0xFFFFFFFF;
        caps.settableData = 0xFF;
        caps.settableStopParity = 0xFFFF;
        caps.provCapabilities = 0xFF;
        return 0;
    }
    int ReadSettings(SerialSettings& settings) override
    {
        settings = {9600, 0, 8, 0};
        return 0;
    }
    int SaveState(DeviceState&) override { return 0; }
    int RestoreState(const DeviceState&) override { return 0; }
    int ApplySettings(const SerialSettings&) override { return 0; }

    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline&) override
    {
        if (m_cancelled) return {0, IoStatus::kCancelled, 0};
        if (input.size() < count && onReadTimeout) {
            // Whatever arrives during the wait is there only after it.
            const std::size_t n = std::min(count, input.size());
            Take(buffer, n);
            ++readTimeouts;
            onReadTimeout();
            return {n, IoStatus::kTimedOut, 0};
        }
        const std::size_t n = std::min(count, input.size());
        Take(buffer, n);
        if (n < count) {
            ++readTimeouts;
            return {n, IoStatus::kTimedOut, 0};
        }
        return {n, IoStatus::kOk, 0};
    }
    IoResult Write(const std::uint8_t* bytes, std::size_t count, int) override
    {
        if (m_cancelled) return {0, IoStatus::kCancelled, 0};
        writes.emplace_back(bytes, bytes + count);
        if (onWrite) onWrite(writes.back());
        return {count, IoStatus::kOk, 0};
    }
    int Purge(unsigned flags) override
    {
        if (flags & kPurgeRxClear) {
            input.clear();
            ++inputPurges;
        }
        return 0;
    }
    int ReadLineCounters(LineCounters&) override { return ENOTTY; }
    int ClearBreak() override { return 0; }
    int SetDtr(bool) override { return 0; }
    int ReadDcd(bool& on) override { on = true; return 0; }
    void Cancel() override { m_cancelled = true; }
    void ResetCancel() override { m_cancelled = false; }

    // Frames written (not single answer bytes), in order.
    std::vector<Bytes> Frames() const
    {
        std::vector<Bytes> frames;
        for (const auto& w : writes) {
            if (w.size() >= kFrameOverhead && w[0] == STX) frames.push_back(w);
        }
        return frames;
    }

private:
    void Take(std::uint8_t* buffer, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = input.front();
            input.pop_front();
        }
    }

    bool m_open = false;
    bool m_cancelled = false;
};

// An open connection over the device.
inline std::unique_ptr<Connection> OpenOver(std::shared_ptr<ScriptedDevice> device)
{
    auto connection = std::make_unique<DirectConnection>(
        "/dev/scripted", [device]() -> std::shared_ptr<SerialDevice> { return device; });
    connection->Open();
    return connection;
}

// What the stand-in console does with one request frame.
struct Fault {
    int naks = 0;             // answer the request with NAK this many times first
    int silences = 0;         // leave the request unanswered this many times first
    bool errorReply = false;  // reply with class 0x99
    int badReplies = 0;       // send this many replies with a wrong checksum first
    std::optional<Bytes> replyData;  // in place of the record's data
};

// Answers like a console from its own record: ACK to every good frame, then a reply to
// queries and reads; keeps what it is sent. Faults are keyed by (class, code, pump or 0).
class ConsoleStandIn {
public:
    explicit ConsoleStandIn(ScriptedDevice& device) : m_device(device)
    {
        device.onWrite = [this](const Bytes& bytes) { OnWrite(bytes); };
    }

    ConsoleConfig config;
    std::vector<Bytes> received;  // accepted request frames
    std::map<std::tuple<int, int, int>, Fault> faults;
    static constexpr int kForever = 1 << 30;
    std::string firmware = "FW 1.19   ";
    std::string serial = "SN-0000042     ";

    Fault& FaultFor(int frameClass, int code, int pump = 0)
    {
        return faults[{frameClass, code, pump}];
    }
    // The item codes of the accepted frames of one class, in order, once per frame.
    std::vector<int> Codes(int frameClass) const
    {
        std::vector<int> codes;
        for (const auto& f : received) {
            if (f[1] == frameClass) codes.push_back(f[2]);
        }
        return codes;
    }

private:
    void OnWrite(const Bytes& bytes)
    {
        if (bytes.size() == 1) {
            if (bytes[0] == NAK && !m_lastReply.empty()) m_device.Queue(m_lastReply);  // repeat
            return;
        }
        if (!VerifyFrame(bytes.data(), bytes.size())) {
            m_device.Queue({NAK});
            return;
        }
        const int cls = bytes[1];
        const int code = bytes[2];
        const int pump = FrameDataLength(bytes) == 1 && cls == frame_class::kReadItem ? bytes[5] : 0;
        Fault* fault = nullptr;
        if (auto it = faults.find({cls, code, pump}); it != faults.end()) fault = &it->second;
        if (fault != nullptr && fault->silences > 0) {
            --fault->silences;
            return;
        }
        if (fault != nullptr && fault->naks > 0) {
            --fault->naks;
            m_device.Queue({NAK});
            return;
        }
        received.push_back(bytes);
        m_device.Queue({ACK});
        m_lastReply.clear();
        if (cls != frame_class::kSystemQuery && cls != frame_class::kReadItem) return;
        Bytes data = fault != nullptr && fault->replyData ? *fault->replyData : Reply(cls, code, pump);
        Bytes reply = BuildFrame(fault != nullptr && fault->errorReply ? frame_class::kErrorReply
                                                                       : static_cast<std::uint8_t>(cls),
                                 static_cast<std::uint8_t>(code), data);
        m_lastReply = reply;
        if (fault != nullptr && fault->badReplies > 0) {
            --fault->badReplies;
            Bytes bad = reply;
            bad.back() = static_cast<std::uint8_t>(bad.back() + 1);
            m_device.Queue(bad);
            return;
        }
        m_device.Queue(reply);
    }

    Bytes Reply(int cls, int code, int pump)
    {
        if (cls == frame_class::kSystemQuery) {
            const std::string& text = code == query_code::kFirmwareVersion ? firmware : serial;
            return Bytes(text.begin(), text.end());
        }
        switch (code) {
        case item_code::kConsoleSetup: return item_data::ConsoleSetup(config);
        case item_code::kProductList: return item_data::ProductList(config);
        case item_code::kTankAssignment: return item_data::TankAssignment(config);
        case item_code::kPriceAssignment: return item_data::PriceAssignment(config);
        case item_code::kReceiptHeader: return item_data::ReceiptHeader(config);
        case item_code::kServiceTypes: return item_data::ServiceTypes(config);
        case item_code::kSelectTypes: return item_data::SelectTypes(config);
        case item_code::kTokheimPumpTypes: return item_data::TokheimPumpTypes(config);
        case item_code::kCardReaderFlags: return item_data::CardReaderFlags(config);
        case item_code::kKeypadSetup: return item_data::KeypadSetup(config);
        case item_code::kBlendRatios: return item_data::BlendRatios(config);
        case item_code::kHoseSetup: return item_data::HoseSetup(config, pump - 1);
        case item_code::kTokheimHoseSetup: return item_data::TokheimHoseSetup(config, pump - 1);
        case item_code::kDate: return item_data::Date(config);
        case item_code::kTime: return item_data::Time(config);
        default: return {};
        }
    }

    ScriptedDevice& m_device;
    Bytes m_lastReply;
};

}  // namespace orvo::test
