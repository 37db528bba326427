#include "sim/pty_driver.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace orvo::sim {

namespace {

// Milliseconds to wait for input before the next output is due, rounded up so the wait never
// ends early; -1 when nothing is due.
int WaitMs(const std::optional<SimTime>& next)
{
    if (!next) return -1;
    const auto left = *next - SimClock::now();
    if (left <= SimClock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// A write to the program blocks only while its input buffer is full.
constexpr int kWriteTimeoutMs = 2000;
constexpr int kRecheckMs = 50;

}  // namespace

PtyDriver::PtyDriver(SimPeer& peer, std::string linkPath) : m_peer(peer), m_linkPath(std::move(linkPath)) {}

PtyDriver::~PtyDriver() { Stop(); }

int PtyDriver::PlaceLink(const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path link(m_linkPath);
    auto status = fs::symlink_status(link, ec);
    if (!ec && fs::exists(status) && !fs::is_symlink(status)) return EEXIST;  // never replace a real file
    // A new link under a temporary name, renamed over the old one: the path is never missing.
    const fs::path temporary = link.string() + ".new";
    fs::remove(temporary, ec);
    fs::create_symlink(target, temporary, ec);
    if (ec) return ec.value();
    fs::rename(temporary, link, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return ec.value() != 0 ? ec.value() : EIO;
    }
    return 0;
}

int PtyDriver::Start()
{
    std::lock_guard lock(m_mutex);
    if (m_running) return EBUSY;
    if (int error = m_pty.Open(); error != 0) return error;
    m_path = m_pty.SlavePath();
    if (!m_linkPath.empty()) {
        if (int error = PlaceLink(m_path); error != 0) {
            m_pty.Close();
            m_path.clear();
            return error;
        }
    }
    m_peer.LineReset();
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return 0;
}

void PtyDriver::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running) return;
        m_stop = true;
        m_pty.Cancel();
    }
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    m_pty.Close();
    if (!m_linkPath.empty()) {
        std::error_code ec;
        if (std::filesystem::read_symlink(m_linkPath, ec) == m_path && !ec) {
            std::filesystem::remove(m_linkPath, ec);
        }
    }
    m_path.clear();
    m_running = false;
}

std::string PtyDriver::DevicePath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

int PtyDriver::HangUps() const
{
    std::lock_guard lock(m_mutex);
    return m_hangUps;
}

void PtyDriver::SetReopenHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_reopenHook = std::move(hook);
}

void PtyDriver::Reopen()
{
    std::function<void(const std::string&)> hook;
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) return;
        // Closing the master is the hang-up the program sees: its reads fail at once.
        m_pty.Close();
        ++m_hangUps;
        if (m_pty.Open() != 0) {
            m_stop = true;  // no new line to offer; the thread ends
            m_path.clear();
            return;
        }
        m_path = m_pty.SlavePath();
        if (!m_linkPath.empty()) PlaceLink(m_path);
        hook = m_reopenHook;
        path = m_path;
    }
    m_peer.LineReset();
    if (hook) hook(path);
}

void PtyDriver::Run()
{
    std::array<std::uint8_t, 512> buffer{};
    while (!m_stop) {
        SimOutput out = m_peer.TakeDue(SimClock::now());
        if (!out.bytes.empty()) m_pty.Write(out.bytes.data(), out.bytes.size(), kWriteTimeoutMs);
        if (out.hangUp) {
            Reopen();
            continue;
        }
        // Looks again now and then: the peer's options (a carrier loss, a ring) may change from
        // another thread and bring its next event forward.
        int wait = WaitMs(m_peer.NextDue());
        if (wait < 0 || wait > kRecheckMs) wait = kRecheckMs;
        IoResult got = m_pty.Read(buffer.data(), buffer.size(), wait);
        if (got.status == IoStatus::kOk && got.count > 0) {
            m_peer.Receive(std::span(buffer.data(), got.count), SimClock::now());
        } else if (got.status == IoStatus::kHangup || got.status == IoStatus::kError) {
            // Only when the pair itself broke; offer a fresh one rather than spin on it.
            Reopen();
        }
    }
}

}  // namespace orvo::sim
