#pragma once
// A readable trace of the frames exchanged with the console: every frame decoded (command name,
// class, code, data length, bytes in hex) and every answer event, each with the time since the
// connection started. One decoder and one line format serve the CLI's --trace, the desktop's
// trace window and the simulated console's log. Password digits and the checksum that would
// give them away are masked.

#include "protocol/message_transfer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace orvo {

// "02 12 0C 00 09 5A ** 13 ** ..." : bytes in hex, password digits and their checksum as **.
std::string FormatFrame(const std::uint8_t* frame, std::size_t length);

// The command a frame carries, by name: "ReadPriceAssignment", "WriteHoseSetup pump 3",
// "ReadFirmwareVersion reply", "error reply to ReadSerialNumber". fromConsole: the console sent
// it (a reply), else the program did (a request or a write).
std::string DescribeFrame(const std::uint8_t* frame, std::size_t length, bool fromConsole);

enum class TraceKind {
    kFrame,  // a whole frame
    kAck,
    kNak,
    kTimeout,  // no answer in time
    kRetry,    // a frame sent again
    kBytes,    // bytes that are no frame (noise, a cut-off frame)
    kNote,     // the engine's status texts and other remarks
};

enum class TraceDirection { kNone, kSent, kReceived };

struct TraceEvent {
    std::int64_t ms = 0;  // since the start of the connection
    TraceKind kind = TraceKind::kNote;
    TraceDirection direction = TraceDirection::kNone;
    std::string command;  // decoded name (frames, time-outs and retries)
    int frameClass = -1;
    int code = -1;
    std::size_t dataLength = 0;
    std::string hex;   // masked
    std::string text;  // notes

    // ACK/NAK, time-outs and retries stand out in a trace window.
    bool Highlighted() const
    {
        return kind != TraceKind::kFrame && kind != TraceKind::kNote && kind != TraceKind::kBytes;
    }
};

// One line of text, always starting with the milliseconds: "    153 ms > ReadPriceAssignment
// class 11 code 04 len 0: 02 11 04 00 00 EB". The hex stays last so a line can be matched by it.
std::string FormatTraceLine(const TraceEvent& event);
// The same without the milliseconds, for logs that stamp their lines themselves.
std::string FormatTraceBody(const TraceEvent& event);

// The event for bytes on the line: a whole frame, a lone ACK or NAK, or other bytes.
TraceEvent BytesEvent(std::span<const std::uint8_t> bytes, bool fromConsole, TraceDirection direction);

// "# 2026-12-21 03:51:31 UTC  orvoconf retrieve  link /dev/ttyUSB0": the first line a trace
// file gets each time one is appended.
std::string TraceHeaderLine(const std::string& program, const std::string& link);

// Turns transfer-engine hooks and raw bytes into events with the time since construction.
// Infers what the engine does not say aloud: a frame sent again is a retry, and a send that
// got no answer before it timed out. Safe to use from several threads.
class FrameTracer {
public:
    using Sink = std::function<void(const TraceEvent&)>;
    using Clock = std::chrono::steady_clock;

    explicit FrameTracer(Sink sink, Clock::time_point start = Clock::now());

    // Hooks to install on every engine of the connection. The tracer must outlive them.
    MessageTransfer::Hooks Hooks();

    // The console's side (the simulated console): whole frames and single answer bytes as they
    // cross the line. fromConsole: what the console sends.
    void Bytes(std::span<const std::uint8_t> bytes, bool fromConsole);
    void Note(const std::string& text);

    // Hooks whose sink gets one formatted line per event, with their own start time.
    static MessageTransfer::Hooks LineHooks(std::function<void(const std::string&)> sink);
    // Hooks that keep `tracer` alive as long as any copy of them exists.
    static MessageTransfer::Hooks OwningHooks(const std::shared_ptr<FrameTracer>& tracer);

private:
    void Emit(TraceEvent event);
    void OnSend(const std::uint8_t* frame, std::size_t length);
    void OnReceive(const std::uint8_t* frame, std::size_t length);
    void OnAnswer(TraceKind kind, TraceDirection direction);
    void OnTimeout();

    Sink m_sink;
    Clock::time_point m_start;
    std::mutex m_mutex;
    std::string m_lastSent;     // bytes of the last frame the program sent
    std::string m_lastCommand;  // its name
    bool m_awaitingAnswer = false;
    bool m_lastNaked = false;
    int m_attempt = 0;
};

// Kept for callers that want lines: FrameTracer::LineHooks.
MessageTransfer::Hooks TraceHooks(std::function<void(const std::string&)> sink);

}  // namespace orvo
