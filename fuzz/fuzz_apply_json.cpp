// `orvoconf apply` on arbitrary JSON: parsed as the command parses it, applied to a full
// system. It never crashes or throws past the command; a refusal names its field; what is
// accepted lies in every field's domain, survives a save and reopen unchanged, and the dump of
// the result applied to a fresh system gives the same system again.
#include "system_domains.h"

#include "cli/config_json.h"
#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"
#include "model/system_file.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using orvo::fuzz::Require;

// Same systems, or the differences on stderr and an abort.
void RequireSame(const orvo::COrvoConfigureDoc& a, const orvo::COrvoConfigureDoc& b, const char* what)
{
    const auto differences = orvo::DiffSystems(a, b);
    for (const auto& d : differences) std::fprintf(stderr, "  %s\n", orvo::FormatDifference(d).c_str());
    Require(differences.empty(), what);
}

// A system with something in every area, as a file on disk would hold it.
orvo::COrvoConfigureDoc Starting()
{
    orvo::COrvoConfigureDoc doc;
    doc.m_strSystemName = "Main Street";
    doc.m_strLocation = "12 Main Street\r\nSpringfield";
    doc.m_strTelephone = "555 12 34";
    doc.m_bDirectConnection = 1;
    orvo::ConsoleConfig& c = doc.m_config;
    c.pumpMaker = 4;
    c.SetProduct(0, "UNL", "Unleaded");
    c.SetTank(0, 1, 40000000);
    c.SetPrices(0, 1999, 2049, 2099);
    c.SetHose(0, 0, 1, 1, 0, 0);
    c.SetReceiptLine(0, "Thank you");
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Read by the command's own reader, so what it refuses as "is not valid JSON" stops here too.
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    nlohmann::json changes;
    std::string error;
    if (!orvo::cli::ReadChangesJson(text, changes, error)) return 0;

    orvo::COrvoConfigureDoc doc = Starting();
    const std::string refusal = orvo::cli::ApplyJson(changes, doc);
    if (!refusal.empty()) {
        Require(refusal.find(": ") != std::string::npos, "a refusal that names no field");
        return 0;
    }
    orvo::fuzz::RequireDomains(doc);

    // Saved and opened again, nothing of what was applied is lost.
    const std::string file = orvo::WriteSystemFile(doc);
    orvo::COrvoConfigureDoc reopened;
    orvo::ReadSystemFile(file, reopened);
    RequireSame(doc, reopened, "the saved file differs from what was applied");

    // Applying the same changes once more changes nothing.
    orvo::COrvoConfigureDoc twice = doc;
    Require(orvo::cli::ApplyJson(changes, twice).empty(), "the same changes refused the second time");
    RequireSame(doc, twice, "applying twice differs from applying once");

    // The dump of the result is itself accepted and rebuilds the same system.
    orvo::COrvoConfigureDoc rebuilt;
    Require(orvo::cli::ApplyJson(orvo::cli::SystemToJson(doc), rebuilt).empty(), "the dump is refused by apply");
    RequireSame(doc, rebuilt, "the dump applied differs from the system");
    return 0;
}
