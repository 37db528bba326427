#pragma once
// A pseudo-terminal whose slave side a DirectConnection opens, with the console link settings.

#include "link/connection.h"
#include "link/modem_answer_loop.h"
#include "link/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orvo::test {

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pty.Open(), 0); }

    // 9600 8N1 with the given read and write total time-outs.
    std::unique_ptr<DirectConnection> Link(std::uint32_t timeoutMs = 5000, ConnectionError* probe = nullptr)
    {
        ConnectionError result{-1};
        auto conn = std::make_unique<DirectConnection>(pty.SlavePath().c_str(), &result);
        if (probe) *probe = result;
        EXPECT_EQ(result, ConnectionError::kNoError);
        EXPECT_EQ(conn->SetBaudRate(9600), ConnectionError::kNoError);
        EXPECT_EQ(ApplyConsoleLinkSettings(*conn, timeoutMs), ConnectionError::kNoError);
        return conn;
    }

    // Reads exactly n bytes from the master side (or fewer when nothing comes for 5 s).
    std::string ReadMaster(std::size_t n)
    {
        std::string out;
        std::uint8_t buf[512];
        while (out.size() < n) {
            IoResult r = pty.Read(buf, std::min(sizeof buf, n - out.size()), 5000);
            if (r.status != IoStatus::kOk) break;
            out.append(reinterpret_cast<char*>(buf), r.count);
        }
        return out;
    }

    void WriteMaster(const std::string& bytes)
    {
        IoResult r = pty.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 5000);
        ASSERT_EQ(r.status, IoStatus::kOk);
        ASSERT_EQ(r.count, bytes.size());
    }

    PseudoTerminal pty;
};

}  // namespace orvo::test
