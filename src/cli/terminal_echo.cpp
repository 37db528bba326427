#include "cli/terminal_echo.h"

#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace orvo::cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

// What a signal handler needs to put the terminal back; one prompt at a time.
int g_fd = -1;
struct termios g_saved {};
struct sigaction g_previous[kSignalCount] {};

void RestoreAndDie(int signal)
{
    tcsetattr(g_fd, TCSANOW, &g_saved);
    for (int i = 0; i < kSignalCount; ++i) {
        if (kEndingSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
    }
    raise(signal);
}

}  // namespace

EchoOff::EchoOff() : EchoOff(STDIN_FILENO) {}

EchoOff::EchoOff(int fd) : m_fd(fd)
{
    struct termios mode {};
    if (isatty(fd) == 0 || tcgetattr(fd, &mode) != 0) return;
    g_fd = fd;
    g_saved = mode;
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kEndingSignals[i], &action, &g_previous[i]);

    // The line still ends with Enter; only the characters are not shown.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    mode.c_lflag |= ECHONL;
    m_active = tcsetattr(fd, TCSAFLUSH, &mode) == 0;
    if (!m_active) {
        for (int i = 0; i < kSignalCount; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    }
}

EchoOff::~EchoOff()
{
    if (!m_active) return;
    tcsetattr(m_fd, TCSANOW, &g_saved);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_fd = -1;
}

}  // namespace orvo::cli
