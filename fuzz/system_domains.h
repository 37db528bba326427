#pragma once
// The domain of every field of a system, as the fuzz targets that make whole systems check it.

#include "require.h"

#include "model/orvo_configure_doc.h"
#include "model/record_fields.h"

#include <cstddef>

namespace orvo::fuzz {

inline void RequireGroup(const ConsoleConfig& c, const RecordGroup& group, std::size_t entries)
{
    for (std::size_t i = 0; i < entries; ++i) {
        for (const RecordField& field : group.fields) {
            if (!field.IsText()) Require(field.Accepts(field.get(c, i)), field.name);
        }
    }
}

// Every value a system hands on lies in its field's domain.
inline void RequireDomains(const COrvoConfigureDoc& doc)
{
    for (const IdentityField& field : IdentityFields()) {
        if (field.number != nullptr) Require(doc.*field.number == 0 || doc.*field.number == 1, field.key);
    }
    const ConsoleConfig& c = doc.m_config;
    for (const RecordGroup& group : RecordGroups()) {
        const std::size_t entries = group.count == 0 ? 1 : static_cast<std::size_t>(group.count);
        RequireGroup(c, group, entries);
        if (group.nested != nullptr) {
            RequireGroup(c, *group.nested, entries * static_cast<std::size_t>(group.nested->count));
        }
    }
}

}  // namespace orvo::fuzz
