// The system file reader on arbitrary bytes: it never crashes, every value it hands on lies in
// its domain, and what it read writes and reads back to the same bytes.
#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"
#include "model/report.h"
#include "model/system_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_system_file: %s\n", what);
        std::abort();
    }
}

bool Flag(int value) { return value == 0 || value == 1; }
bool Reference(int value) { return value >= 0 && value <= 8; }
bool UpTo(int value, int high) { return value >= 0 && value <= high; }

void RequireDomains(const orvo::COrvoConfigureDoc& doc)
{
    const orvo::ConsoleConfig& c = doc.m_config;
    Require(Flag(doc.m_bDirectConnection) && Flag(doc.m_bKeypadSetup) && Flag(doc.m_bNeedsSync), "document flag");
    Require(c.consoleType == 8 || c.consoleType == 16, "consoleType");
    Require(UpTo(c.pumpMaker, 5), "pumpMaker");
    Require(UpTo(c.audioCollect, 2) && UpTo(c.audioCall, 2), "audio mode");
    Require(UpTo(c.cardReaderBaud, 3), "cardReaderBaud");
    Require(c.maxPreset >= 1 && c.maxPreset <= 65535, "maxPreset");
    for (int flag : {c.autoPrint, c.prepayOnly, c.stackedSales, c.discount, c.forcePaymentSelection,
                     c.autoAuthorize, c.debitSales, c.useKestrelPrinter}) {
        Require(Flag(flag), "console flag");
    }
    for (const orvo::PumpSetup& pump : c.pumpSetup) {
        Require(UpTo(pump.serviceType, 2) && UpTo(pump.selectType, 2) && UpTo(pump.tokheimPumpType, 2),
                "pump type");
        Require(Flag(pump.hasCardReader), "card reader flag");
        for (const orvo::HoseSetup& hose : pump.hoses) {
            Require(Reference(hose.product) && Reference(hose.firstTank) && Reference(hose.secondTank),
                    "hose reference");
            Require(UpTo(hose.percent, 100), "percent");
        }
    }
    for (const orvo::TankAssignment& tank : c.tankAssignment) {
        Require(Reference(tank.product), "tank product");
    }
    for (std::uint8_t ratio : c.blendRatio) {
        Require(ratio == 255 || ratio <= 100, "blend ratio");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    orvo::COrvoConfigureDoc doc;
    orvo::ReadSystemFile(bytes, doc);
    RequireDomains(doc);
    (void)orvo::ReportText(doc);

    const std::string written = orvo::WriteSystemFile(doc);
    orvo::COrvoConfigureDoc again;
    orvo::ReadSystemFile(written, again);
    Require(orvo::DiffSystems(doc, again).empty(), "read back differs");
    Require(orvo::WriteSystemFile(again) == written, "write after read differs");
    return 0;
}
