#pragma once
// The GoogleTest cases' direct link to a simulated console's pseudo-terminal: 9600 baud, eight
// data bits, no parity, one stop bit, and the one time-out the case names for reads and writes.
// Call it inside ASSERT_NO_FATAL_FAILURE: a step that fails ends the case there.

#include "link/connection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvo::test {

inline void OpenDirectLink(const std::string& device, std::uint32_t timeoutMs,
                           std::unique_ptr<DirectConnection>& link)
{
    ConnectionError probe{-1};
    link = std::make_unique<DirectConnection>(device.c_str(), &probe);
    ASSERT_EQ(probe, ConnectionError::kNoError);
    ASSERT_EQ(link->SetBaudRate(9600), ConnectionError::kNoError);
    ASSERT_EQ(link->SetParity(0), ConnectionError::kNoError);
    ASSERT_EQ(link->SetByteSize(8), ConnectionError::kNoError);
    ASSERT_EQ(link->SetStopBits(0), ConnectionError::kNoError);
    ASSERT_EQ(link->SetReadIntervalTimeout(0), ConnectionError::kNoError);
    ASSERT_EQ(link->SetReadTotalTimeout(0, timeoutMs), ConnectionError::kNoError);
    ASSERT_EQ(link->SetWriteTotalTimeout(0, timeoutMs), ConnectionError::kNoError);
    ASSERT_EQ(link->Open(), ConnectionError::kNoError);
}

}  // namespace orvo::test
