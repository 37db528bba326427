#pragma once
// Included by the tests that run a simulated console: a protocol violation of the program (a
// reply followed by anything but ACK or NAK) fails the running test, unless a case expects it.

#include "sim/console_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace orvo::test {

class StrictConsole {
public:
    // Within its scope violations are counted, not failed; the case checks the count itself.
    class Expecting {
    public:
        Expecting() { Counter() = 0, Allowed() = true; }
        ~Expecting() { Allowed() = false; }
        int Count() const { return Counter(); }
    };

    StrictConsole()
    {
        sim::SetViolationObserver([](const std::string& text) {
            if (Allowed()) {
                ++Counter();
                return;
            }
            ADD_FAILURE() << "simulated console: " << text;
        });
    }

private:
    static std::atomic<bool>& Allowed()
    {
        static std::atomic<bool> allowed{false};
        return allowed;
    }
    static std::atomic<int>& Counter()
    {
        static std::atomic<int> counter{0};
        return counter;
    }
};

// One per file that includes this; each installs the same observer.
static const StrictConsole kStrictConsole;

}  // namespace orvo::test
