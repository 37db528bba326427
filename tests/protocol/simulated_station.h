#pragma once
// The protocol cases that send to, compare with and verify against a simulated console over
// its pseudo-terminal: the station the console holds, the console and the link to it, and the
// open system as a retrieve leaves it.

#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/sequences.h"
#include "sim/simulated_console.h"
#include "support/direct_link.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace orvo::test {

// A value off its default in every item a send or a compare looks at.
inline ConsoleConfig CornerFuel(int maker)
{
    ConsoleConfig c;
    c.pumpMaker = maker;
    c.consoleType = 16;
    c.SetProduct(2, "DSL", "Diesel");
    c.SetTank(0, 3, 20000000);
    c.SetPrices(2, 1999, 2099, 2199);
    c.SetPrices(5, 3199, 3299, 3399);
    c.SetReceiptLine(0, "Corner Fuel");
    c.SetHose(4, 1, 3, 1, 2, 40);
    c.SetKeyCode(5, 77);
    c.SetBlendRatio(0, 25);
    return c;
}

class SimulatedStationTest : public ::testing::Test {
protected:
    // A fresh console holding `station`, a link to it with 300 ms time-outs, and `doc` as a
    // retrieve with keypad setup leaves it, the retrieve's messages cleared. A case may call it
    // again for another station.
    void StartStation(ConsoleConfig station)
    {
        sim::ConsoleOptions options;
        options.config = std::move(station);
        console = std::make_unique<sim::SimulatedConsole>(options);
        ASSERT_EQ(console->Start(), 0);
        std::unique_ptr<DirectConnection> direct;
        ASSERT_NO_FATAL_FAILURE(OpenDirectLink(console->DevicePath(), 300, direct));
        connection = std::move(direct);
        doc.m_bKeypadSetup = 1;
        SequenceOptions quiet;
        quiet.wait = [](std::chrono::milliseconds) { return true; };
        ASSERT_EQ(test::RetrieveShown(doc, connection.get(), messages, quiet), 0);
        messages.Clear();
    }
    void TearDown() override
    {
        connection.reset();
        if (console) console->Stop();
    }
    void Faults(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(console->SetFaults(text, &error)) << error;
    }

    std::unique_ptr<sim::SimulatedConsole> console;
    std::unique_ptr<Connection> connection;
    COrvoConfigureDoc doc;
    ScriptedMessages messages;
};

}  // namespace orvo::test
