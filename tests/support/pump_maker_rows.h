#pragma once
// The Qt tests' rows of "one case per pump maker": a row named as the program names the maker,
// with its value in column "maker" and in column "enabled" whether the control the case looks
// at is to be enabled for it.

#include "model/value_domains.h"

#include <QTest>

#include <algorithm>
#include <initializer_list>

namespace orvo::test {

inline void PumpMakerRows(std::initializer_list<PumpMaker> enabledFor)
{
    static const char* const kNames[] = {"None", "APS", "Bennett", "Gilbarco", "Tokheim", "Wayne"};
    QTest::addColumn<int>("maker");
    QTest::addColumn<bool>("enabled");
    for (int maker = 0; maker < static_cast<int>(std::size(kNames)); ++maker) {
        const bool enabled = std::find(enabledFor.begin(), enabledFor.end(), static_cast<PumpMaker>(maker)) !=
                             enabledFor.end();
        QTest::newRow(kNames[maker]) << maker << enabled;
    }
}

}  // namespace orvo::test
