/*
 * Keeps one progress line at the bottom of a terminal while other output goes on. The constructor
 * puts a WipingBuffer in front of the buffers of both streams, and the two share one Line that
 * knows whether text is showing. Show draws straight into the error stream's original buffer,
 * while ordinary output passes through a WipingBuffer, which erases the line first.
 */
#include "cli/terminal_progress.h"

#include "protocol/sequences.h"

#include <ostream>
#include <streambuf>

namespace orvo::cli {

namespace {
// Back to the start of the line and erase to its end.
constexpr char kWipe[] = "\r\033[K";
// Leaves out the terminating NUL, which would otherwise be sent to the terminal: 5 bytes of array,
// 4 written.
constexpr std::streamsize kWipeSize = sizeof(kWipe) - 1;
}  // namespace

// The progress line as the terminal shows it, drawn through the error stream's own buffer.
struct TerminalProgress::Line {
    std::streambuf* terminal = nullptr;
    bool shown = false;

    // Wiping first keeps the tail of a longer old text from showing behind a shorter new one. An
    // empty text leaves the line marked as not shown.
    void Draw(const std::string& text)
    {
        terminal->sputn(kWipe, kWipeSize);
        terminal->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        terminal->pubsync();
        shown = !text.empty();
    }

    void Wipe()
    {
        if (!shown) return;
        shown = false;
        terminal->sputn(kWipe, kWipeSize);
        terminal->pubsync();
    }
};

// Passes everything on to a stream's own buffer, wiping a shown progress line first.
class TerminalProgress::WipingBuffer : public std::streambuf {
public:
    WipingBuffer(std::streambuf* target, Line& line) : m_target(target), m_line(line) {}

    std::streambuf* target() const { return m_target; }

protected:
    // This buffer sets up no put area, so single characters arrive here one by one. An end-of-file
    // argument carries no character and is answered with success.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        m_line.Wipe();
        return m_target->sputc(traits_type::to_char_type(c));
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n > 0) m_line.Wipe();
        return m_target->sputn(s, n);
    }

    // A flush alone does not wipe, as it adds no text.
    int sync() override { return m_target->pubsync(); }

private:
    std::streambuf* m_target;
    Line& m_line;
};

TerminalProgress::TerminalProgress(std::ostream& err, std::ostream& out)
    : m_err(err), m_out(out), m_line(std::make_unique<Line>())
{
    m_out.flush();
    m_err.flush();
    // Must be read before the swap below; afterwards rdbuf() is the filter, and drawing would go
    // through it.
    m_line->terminal = err.rdbuf();
    m_errBuffer = std::make_unique<WipingBuffer>(err.rdbuf(), *m_line);
    m_outBuffer = std::make_unique<WipingBuffer>(out.rdbuf(), *m_line);
    m_err.rdbuf(m_errBuffer.get());
    m_out.rdbuf(m_outBuffer.get());
}

TerminalProgress::~TerminalProgress()
{
    m_line->Wipe();
    m_out.rdbuf(m_outBuffer->target());
    m_err.rdbuf(m_errBuffer->target());
}

void TerminalProgress::Show(const std::string& text)
{
    // Pushes out text still waiting in the output stream, so that it lands before the progress
    // line and not on top of it.
    m_out.flush();
    m_line->Draw(text);
}

void TerminalProgress::Clear() { m_line->Wipe(); }

std::function<void(const SequenceProgress&)> TerminalProgress::Callback()
{
    // Captures this, so the callback must not be called after the object is gone.
    return [this](const SequenceProgress& progress) { Show(progress.Text()); };
}

}  // namespace orvo::cli
