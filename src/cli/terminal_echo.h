#pragma once
// Typing a secret on a terminal: while an EchoOff lives, the terminal on the descriptor does not
// show what is typed. Echo comes back when it goes, and also when a signal (Ctrl+C, hang-up,
// kill) ends the program meanwhile. Not a terminal: nothing changes.

namespace orvo::cli {

class EchoOff {
public:
    EchoOff();  // standard input
    explicit EchoOff(int fd);
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool Active() const { return m_active; }

private:
    int m_fd;
    bool m_active = false;
};

}  // namespace orvo::cli
