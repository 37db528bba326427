#include "model/config_diff.h"

#include "model/console_config.h"
#include "model/orvo_configure_doc.h"

namespace orvo {

std::vector<FieldDifference> DiffConfigs(const ConsoleConfig&, const ConsoleConfig&) { return {}; }

std::vector<FieldDifference> DiffSystems(const COrvoConfigureDoc& a, const COrvoConfigureDoc& b)
{
    return DiffConfigs(a.m_config, b.m_config);
}

std::string FormatDifference(const FieldDifference& difference)
{
    return difference.path + ": " + difference.left + " -> " + difference.right;
}

}  // namespace orvo
