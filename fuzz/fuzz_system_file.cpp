// The system file reader on arbitrary bytes: it never crashes, every value it hands on lies in
// its domain, and what it read writes and reads back to the same bytes.
#include "system_domains.h"

#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"
#include "model/report.h"
#include "model/system_file.h"

#include <cstdint>
#include <string>

using orvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    orvo::COrvoConfigureDoc doc;
    orvo::ReadSystemFile(bytes, doc);
    orvo::fuzz::RequireDomains(doc);
    (void)orvo::ReportText(doc);

    const std::string written = orvo::WriteSystemFile(doc);
    orvo::COrvoConfigureDoc again;
    orvo::ReadSystemFile(written, again);
    Require(orvo::DiffSystems(doc, again).empty(), "read back differs");
    Require(orvo::WriteSystemFile(again) == written, "write after read differs");
    return 0;
}
