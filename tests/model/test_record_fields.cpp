// The field table against the system file's hand-written layout: every field of the table is
// written and read back by it, and every path the differ names leads back to its field.
#include "model/config_diff.h"
#include "model/model_fixtures.h"
#include "model/orvo_configure_doc.h"
#include "model/record_fields.h"
#include "model/report.h"
#include "model/system_file.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

// A value the field accepts that differs from what it holds now.
long long OtherValue(const RecordField& field, long long now)
{
    for (long long candidate : {field.high, field.low, field.also, field.low + 1}) {
        if (candidate != now && field.Accepts(candidate)) return candidate;
    }
    ADD_FAILURE() << field.name << " accepts no other value";
    return now;
}

struct Place {
    const RecordGroup* group;
    const RecordField* field;
    std::size_t index;
    std::string path;
};

template <typename Visit>
void EachPlace(Visit visit)
{
    for (const RecordGroup& group : RecordGroups()) {
        const std::size_t entries = group.count == 0 ? 1 : static_cast<std::size_t>(group.count);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::string entry = group.count == 0 ? group.key : group.key + ("[" + std::to_string(i) + "]");
            for (const RecordField& field : group.fields) {
                visit(Place{&group, &field, i, *field.key == '\0' ? entry : entry + "." + field.key});
            }
            if (const RecordGroup* nested = group.nested) {
                for (std::size_t n = 0; n < static_cast<std::size_t>(nested->count); ++n) {
                    for (const RecordField& field : nested->fields) {
                        visit(Place{nested, &field, i * static_cast<std::size_t>(nested->count) + n,
                                    entry + "." + nested->key + "[" + std::to_string(n) + "]." + field.key});
                    }
                }
            }
        }
    }
}

// Each field changed alone, on a system of an eight-hose maker and on a full one, is in the
// file and comes back from it.
TEST(RecordFields, EveryFieldIsWrittenAndReadByTheSystemFile)
{
    COrvoConfigureDoc blank;
    blank.OnNewDocument();
    blank.m_config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    for (const COrvoConfigureDoc& base : {blank, test::MakeFullSystem(static_cast<int>(PumpMaker::kNone))}) {
        const std::string baseFile = WriteSystemFile(base);
        int places = 0;
        EachPlace([&](const Place& place) {
            SCOPED_TRACE(place.path);
            ++places;
            COrvoConfigureDoc changed = base;
            ConsoleConfig& c = changed.m_config;
            const RecordField& field = *place.field;
            if (field.IsText()) {
                field.setText(c, place.index, "Zq" + std::to_string(place.index % 10));
            } else {
                ASSERT_EQ(field.set(c, place.index, OtherValue(field, field.get(c, place.index))), 0);
            }
            const std::string file = WriteSystemFile(changed);
            EXPECT_NE(file, baseFile) << "not written";
            COrvoConfigureDoc read;
            ReadSystemFile(file, read);
            if (field.IsText()) {
                EXPECT_EQ(field.getText(read.m_config, place.index), field.getText(c, place.index));
            } else {
                EXPECT_EQ(field.get(read.m_config, place.index), field.get(c, place.index));
            }
            // A seven-hose maker's file has no hose H.
            for (int h = FileHoseCount(c.pumpMaker); h < kHoseCount; ++h) {
                for (PumpSetup& pump : c.pumpSetup) pump.hoses[static_cast<std::size_t>(h)] = {};
            }
            EXPECT_TRUE(DiffConfigs(read.m_config, c).empty()) << "read back differently";
        });
        EXPECT_GT(places, 0);
    }
}

// The differ's paths, the field lookup and the items agree for every field.
TEST(RecordFields, EveryDifferencePathLeadsBackToItsField)
{
    const COrvoConfigureDoc base = test::MakeFullSystem(static_cast<int>(PumpMaker::kTokheim));
    EachPlace([&](const Place& place) {
        SCOPED_TRACE(place.path);
        EXPECT_EQ(FieldOfPath(place.path), place.field);
        EXPECT_EQ(ItemOfPath(place.path), place.field->item);
        COrvoConfigureDoc changed = base;
        const RecordField& field = *place.field;
        if (field.IsText()) {
            field.setText(changed.m_config, place.index, "Zq");
        } else {
            field.set(changed.m_config, place.index, OtherValue(field, field.get(changed.m_config, place.index)));
        }
        const std::vector<FieldDifference> differences = DiffConfigs(base.m_config, changed.m_config);
        ASSERT_EQ(differences.size(), 1u);
        EXPECT_EQ(differences[0].path, place.path);
    });
    EXPECT_EQ(FieldOfPath("needsSync"), nullptr);
    EXPECT_EQ(FieldOfPath("pumps[3].hoses[1]"), nullptr);
    EXPECT_EQ(FieldOfPath("prices[x].self"), nullptr);
}

// The unchecked store writes the place the field reads, and nothing else; a text's characters
// are its whole width.
TEST(RecordFields, EachFieldStoresUncheckedWhereItReads)
{
    const COrvoConfigureDoc base = test::MakeFullSystem(static_cast<int>(PumpMaker::kTokheim));
    EachPlace([&](const Place& place) {
        SCOPED_TRACE(place.path);
        ConsoleConfig c = base.m_config;
        const RecordField& field = *place.field;
        if (field.IsText()) {
            ASSERT_EQ(field.chars(c, place.index).size(), static_cast<std::size_t>(field.width));
            std::string chars(static_cast<std::size_t>(field.width), 'Z');
            chars[1] = '\0';
            field.storeChars(c, place.index, chars);
            EXPECT_EQ(std::string(field.chars(c, place.index).data(), chars.size()), chars);
            EXPECT_EQ(field.getText(c, place.index), "Z");
        } else {
            const long long value = field.high + 1;  // beyond what the checked setter takes
            field.store(c, place.index, value);
            EXPECT_EQ(static_cast<unsigned long long>(field.get(c, place.index)) & 0xFF,
                      static_cast<unsigned long long>(value) & 0xFF);
        }
        const std::vector<FieldDifference> differences = DiffConfigs(base.m_config, c);
        ASSERT_EQ(differences.size(), 1u);
        EXPECT_EQ(differences[0].path, place.path);
    });
}

// On a system whose report leaves nothing out, a field changed alone changes the report exactly
// when the field has a report label.
TEST(RecordFields, TheReportShowsExactlyTheFieldsWithAReportLabel)
{
    const COrvoConfigureDoc base = test::MakeFullSystem(static_cast<int>(PumpMaker::kNone));
    const std::string baseReport = ReportText(base);
    EachPlace([&](const Place& place) {
        SCOPED_TRACE(place.path);
        COrvoConfigureDoc changed = base;
        const RecordField& field = *place.field;
        if (field.IsText()) {
            field.setText(changed.m_config, place.index, "Zq");
        } else {
            field.set(changed.m_config, place.index, OtherValue(field, field.get(changed.m_config, place.index)));
        }
        const bool reported = *field.reportLabel != '\0';
        EXPECT_EQ(ReportText(changed) != baseReport, reported);
    });
}

}  // namespace
}  // namespace orvo
