#pragma once
// A price change planned from an audit (orvoconf campaign new --from-audit AUDIT.json): every
// console the audit found holding other prices than its file gets the file's prices back, for
// exactly the cells that differed. The preview then reads console -> file, and the same flags
// as for a CSV apply.

#include "campaign/audit.h"
#include "campaign/price_csv.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvo {
class COrvoConfigureDoc;
}

namespace orvo::cli {

struct AuditHeldPrice {
    int product = 0;       // 1..8
    std::size_t kind = 0;  // Self, Mini, Full
    std::uint16_t console = 0;
};

struct AuditRestore {
    std::string file;
    std::vector<AuditHeldPrice> held;  // the price cells in which the console differed
    int otherDifferences = 0;          // differences outside the prices, which a price change leaves
};

// The stations the audit found different, with their differing price cells. False with the
// reason when a price difference cannot be read.
bool RestoresFromAudit(const campaign::AuditReport& report, std::vector<AuditRestore>& restores,
                       std::string& error);

// The restore of the station file at path (as the audit names it); null when there is none.
const AuditRestore* RestoreFor(const std::vector<AuditRestore>& restores, const std::string& path);

// Puts the console's prices, as audited, into doc's differing cells and returns rows that plan
// the file's prices (doc's own before the change) for them.
std::vector<campaign::PriceRow> RestoreRows(const AuditRestore& restore, COrvoConfigureDoc& doc);

}  // namespace orvo::cli
