#include "protocol/frame_trace.h"

#include "protocol/frame.h"

#include <memory>

namespace orvo {

namespace {

bool IsPasswordFrame(const std::uint8_t* frame, std::size_t length)
{
    return length >= kFrameHeaderSize && frame[1] == frame_class::kWriteItem &&
           (frame[2] == item_code::kManagerPassword || frame[2] == item_code::kAttendantPassword);
}

}  // namespace

std::string FormatFrame(const std::uint8_t* frame, std::size_t length)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool password = IsPasswordFrame(frame, length);
    std::string text;
    text.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) {
            text += ' ';
        }
        // Digits sit at the even bytes 6..12; the checksum would let them be worked out.
        const bool secret = password && ((i >= 6 && i <= 12 && i % 2 == 0) || i + 1 == length);
        if (secret) {
            text += "**";
        } else {
            text += kHex[frame[i] >> 4];
            text += kHex[frame[i] & 0x0F];
        }
    }
    return text;
}

MessageTransfer::Hooks TraceHooks(std::function<void(const std::string&)> sink)
{
    auto out = std::make_shared<std::function<void(const std::string&)>>(std::move(sink));
    MessageTransfer::Hooks hooks;
    hooks.aboutToSend = {[out](const std::uint8_t* f, std::size_t n, std::uint32_t) {
                             (*out)("> " + FormatFrame(f, n));
                         }, 0};
    hooks.frameReceived = {[out](const std::uint8_t* f, std::size_t n, std::uint32_t) {
                               (*out)("< " + FormatFrame(f, n));
                           }, 0};
    hooks.ackReceived = {[out](std::uint32_t) { (*out)("< ACK"); }, 0};
    hooks.nakReceived = {[out](std::uint32_t) { (*out)("< NAK"); }, 0};
    hooks.ackSent = {[out](std::uint32_t) { (*out)("> ACK"); }, 0};
    hooks.nakSent = {[out](std::uint32_t) { (*out)("> NAK"); }, 0};
    hooks.statusText = {[out](const char* text, std::uint32_t) { (*out)(std::string("# ") + text); }, 0};
    return hooks;
}

}  // namespace orvo
