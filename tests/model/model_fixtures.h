#pragma once
// Shared fixtures of the model tests: a system with a distinct value in every field, and a
// temporary folder that removes itself.

#include "model/orvo_configure_doc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orvo::test {

// Every field of the file holds a value in its domain that differs from its default, so a
// lost or misplaced line shows.
inline COrvoConfigureDoc MakeFullSystem(int pumpMaker)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = "Main Street Station";
    doc.m_strLocation = "12 Main Street\r\nSpringfield\r\n\r\n  back yard";
    doc.m_strTelephone = "555 12 34";
    doc.m_bDirectConnection = 1;
    doc.m_bKeypadSetup = 1;
    doc.m_strLastSync = "12/31/26 11:59 PM";
    doc.m_bNeedsSync = 1;
    ConsoleConfig& c = doc.m_config;
    c.consoleType = 16;
    c.pumpMaker = pumpMaker;
    c.audioCollect = 0;
    c.audioCall = 1;
    c.autoPrint = 1;
    c.stackedSales = 1;
    c.forcePaymentSelection = 1;
    c.useKestrelPrinter = 1;
    c.maxPreset = 65535;
    c.cardReaderBaud = 3;
    const int hoses = FileHoseCount(pumpMaker);
    for (int p = 0; p < kPumpCount; ++p) {
        const auto pump = static_cast<std::uint16_t>(p);
        c.SetServiceType(pump, static_cast<std::uint8_t>(p % 3));
        c.SetSelectType(pump, static_cast<std::uint8_t>((p + 1) % 3));
        c.SetTokheimPumpType(pump, static_cast<std::uint8_t>((p + 2) % 3));
        c.SetCardReader(pump, static_cast<std::uint8_t>(p % 2));
        for (int h = 0; h < hoses; ++h) {
            c.SetHose(pump, static_cast<std::uint16_t>(h), static_cast<std::uint8_t>((p + h) % 9),
                      static_cast<std::uint8_t>((p + h + 1) % 9), static_cast<std::uint8_t>((p * h) % 9),
                      static_cast<std::uint8_t>((p * 7 + h) % 101));
        }
    }
    c.SetReceiptLine(0, "Thank you");
    c.SetReceiptLine(3, "Caf\xE9 \x80 open 24h");
    for (std::uint16_t i = 0; i < kProductCount; ++i) {
        const std::string code = "C" + std::to_string(i);
        const std::string name = "Product name " + std::to_string(i);
        c.SetProduct(i, code.c_str(), name.c_str());
        c.SetTank(i, static_cast<std::uint8_t>(8 - i), 4000000000u - i);
        c.SetPrices(i, static_cast<std::uint16_t>(1999 + i), static_cast<std::uint16_t>(2049 + i),
                    static_cast<std::uint16_t>(65535 - i));
        c.SetBlendRatio(i, static_cast<std::uint8_t>(i == 7 ? 255 : i * 14));
    }
    for (std::uint16_t k = 0; k < kKeyCodeCount; ++k) {
        c.SetKeyCode(k, static_cast<std::uint8_t>(255 - k * 3));
    }
    return doc;
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-model-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        m_path = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Tests run as root, which ignores file permissions: a permission case runs body in a child
// process as an ordinary user (nobody, 65534). Returns body's result, or -1 when the child could
// not become that user or died.
inline constexpr uid_t kOrdinaryUser = 65534;

// A skip ends only the function it is written in, so this is a macro for the test body: a helper
// function that skipped would let the test go on and fail where it needs root.
#define ORVO_NEED_ROOT()                                                                   \
    do {                                                                                   \
        if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root"; \
    } while (false)

inline int AsOrdinaryUser(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0) {
            ::_exit(255);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace orvo::test
