#include "protocol/console_compare.h"

#include "model/orvo_configure_doc.h"
#include "model/value_domains.h"

#include <cstdio>
#include <string_view>

namespace orvo {

namespace {

constexpr int kTokheim = static_cast<int>(PumpMaker::kTokheim);

}  // namespace

RetrieveOutcome ReadConsoleConfig(const COrvoConfigureDoc& doc, Connection* connection,
                                  const SequenceOptions& options, ConsoleConfig& console)
{
    COrvoConfigureDoc scratch;
    scratch.m_config = doc.m_config;
    RetrieveOutcome read = RetrieveAll(scratch, connection, options);
    if (read.Succeeded()) {
        console = scratch.m_config;
    }
    return read;
}

namespace {

// "pumps[3].hoses[7].percent" and the like: a field of a hose that the hose frame of the
// console's pump maker does not carry, so the console never reported it.
bool NotCarried(const FieldDifference& difference, int consoleMaker)
{
    int pump = 0;
    int hose = 0;
    char field[32] = {};
    if (std::sscanf(difference.path.c_str(), "pumps[%d].hoses[%d].%31s", &pump, &hose, field) != 3) return false;
    const PumpMakerFacts& facts = FactsFor(consoleMaker);
    return hose >= facts.wireHoses || (!facts.wireHosePercent && std::string_view(field) == "percent");
}

ConsoleComparison CompareItems(const COrvoConfigureDoc& doc, Connection* connection,
                               const SequenceOptions& options, ConfigItems items)
{
    ConsoleComparison comparison;
    ConsoleConfig console;
    comparison.read = ReadConsoleConfig(doc, connection, options, console);
    comparison.result = comparison.read.result;
    if (comparison.result.Ok()) {
        comparison.differences = items == kAllConfigItems ? DiffConfigs(console, doc.m_config)
                                                          : DiffConfigs(console, doc.m_config, items);
        std::erase_if(comparison.differences, [&](const FieldDifference& difference) {
            return NotCarried(difference, console.pumpMaker);
        });
    }
    return comparison;
}

}  // namespace

ConsoleComparison CompareWithConsole(const COrvoConfigureDoc& doc, Connection* connection,
                                     const SequenceOptions& options)
{
    return CompareItems(doc, connection, options, kAllConfigItems);
}

ConfigItems ItemsSentBy(const COrvoConfigureDoc& doc)
{
    const int maker = doc.m_config.pumpMaker;
    ConfigItems items = kItemConsoleSetup | kItemProductList | kItemTankAssignment | kItemHoseSetup |
                        kItemReceiptHeader | kItemServiceTypes | kItemSelectTypes | kItemCardReaders |
                        kItemPriceAssignment;
    if (doc.m_bKeypadSetup != 0) items |= kItemKeypadSetup;
    if (FactsFor(maker).transfersBlendRatios) items |= kItemBlendRatios;
    if (maker == kTokheim) items |= kItemTokheimPumpTypes;
    return items;
}

ConsoleComparison VerifySent(const COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options)
{
    return CompareItems(doc, connection, options, ItemsSentBy(doc));
}

std::vector<std::string> ComparisonLines(const std::vector<FieldDifference>& differences)
{
    std::vector<std::string> lines;
    lines.reserve(differences.size());
    for (const FieldDifference& difference : differences) {
        lines.push_back(FormatComparison(difference, kConsoleSide, kFileSide));
    }
    return lines;
}

std::string ReportVerification(const ConsoleComparison& verification)
{
    switch (verification.Status()) {
    case ComparisonStatus::kSame: return kVerificationPassedText;
    case ComparisonStatus::kReadFailed: return kNotReadBackText;
    case ComparisonStatus::kDifferent: break;
    }
    std::string text = "Verification failed. The console holds other values than were sent:";
    for (const std::string& line : ComparisonLines(verification.differences)) {
        text += "\r\n" + line;
    }
    return text;
}

}  // namespace orvo
