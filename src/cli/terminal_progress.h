#pragma once
// The one-line progress of long console work on a terminal: "Item 4 of 13: hose assignment,
// pump 12 of 16", redrawn in place on the error stream. Anything else written to the error or
// the output stream meanwhile first wipes the line, so nothing runs into it; the line is wiped
// when the object goes.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace orvo {
struct SequenceProgress;
}

namespace orvo::cli {

class TerminalProgress {
public:
    // err must be a terminal. Both streams are filtered for as long as this object lives.
    TerminalProgress(std::ostream& err, std::ostream& out);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(const std::string& text);
    void Clear();
    // A callback for SequenceOptions::progress that shows each step.
    std::function<void(const SequenceProgress&)> Callback();

private:
    struct Line;
    class WipingBuffer;
    std::ostream& m_err;
    std::ostream& m_out;
    std::unique_ptr<Line> m_line;
    std::unique_ptr<WipingBuffer> m_errBuffer;
    std::unique_ptr<WipingBuffer> m_outBuffer;
};

}  // namespace orvo::cli
