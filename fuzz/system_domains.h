/*
 * Stops the fuzz target at the first field of a configure document that lies outside its allowed
 * values. RequireDomains goes from the document's own flags through the console settings, pumps
 * with their hoses and tanks to the blend ratios, and hands each test to Require, whose message
 * names the field or the group it belongs to. The document is only read, so a target can go on to
 * write and compare the same one afterwards.
 */
#pragma once
// The domain of every field of a system, as the fuzz targets that make whole systems check it.

#include "require.h"

#include "model/orvo_configure_doc.h"

#include <cstdint>

namespace orvo::fuzz {

inline bool Flag(int value) { return value == 0 || value == 1; }
inline bool Reference(int value) { return value >= 0 && value <= 8; }
inline bool UpTo(int value, int high) { return value >= 0 && value <= high; }

// Every value a system hands on lies in its field's domain.
inline void RequireDomains(const COrvoConfigureDoc& doc)
{
    const ConsoleConfig& c = doc.m_config;
    Require(Flag(doc.m_bDirectConnection) && Flag(doc.m_bKeypadSetup) && Flag(doc.m_bNeedsSync), "document flag");
    Require(c.consoleType == 8 || c.consoleType == 16, "consoleType");
    Require(UpTo(c.pumpMaker, 5), "pumpMaker");
    Require(UpTo(c.audioCollect, 2) && UpTo(c.audioCall, 2), "audio mode");
    Require(UpTo(c.cardReaderBaud, 3), "cardReaderBaud");
    // Unlike the fields checked with UpTo, this one may not be 0.
    Require(c.maxPreset >= 1 && c.maxPreset <= 65535, "maxPreset");
    for (int flag : {c.autoPrint, c.prepayOnly, c.stackedSales, c.discount, c.forcePaymentSelection,
                     c.autoAuthorize, c.debitSales, c.useKestrelPrinter}) {
        Require(Flag(flag), "console flag");
    }
    for (const PumpSetup& pump : c.pumpSetup) {
        Require(UpTo(pump.serviceType, 2) && UpTo(pump.selectType, 2) && UpTo(pump.tokheimPumpType, 2),
                "pump type");
        Require(Flag(pump.hasCardReader), "card reader flag");
        for (const HoseSetup& hose : pump.hoses) {
            Require(Reference(hose.product) && Reference(hose.firstTank) && Reference(hose.secondTank),
                    "hose reference");
            Require(UpTo(hose.percent, 100), "percent");
        }
    }
    for (const TankAssignment& tank : c.tankAssignment) Require(Reference(tank.product), "tank product");
    // 255 is accepted beside the range 0 to 100: 100 and 255 pass, 101 and 254 abort.
    for (std::uint8_t ratio : c.blendRatio) Require(ratio == 255 || ratio <= 100, "blend ratio");
}

}  // namespace orvo::fuzz
