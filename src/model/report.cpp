#include "model/report.h"

#include "model/c_locale.h"
#include "model/orvo_configure_doc.h"
#include "model/record_fields.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace orvo {

namespace {

class ReportBuilder {
public:
    // Formats one piece; "\n" in the result becomes CR LF when the report is finished.
    [[gnu::format(printf, 2, 3)]] void Add(const char* format, ...)
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (length > 0) {
            m_text.append(buffer, std::min(static_cast<std::size_t>(length), sizeof buffer - 1));
        }
    }
    void AddText(std::string_view text) { m_text.append(text); }

    // Every line end as CR LF: a CR LF already in a stored text stays one line end.
    std::string Finish() const
    {
        std::string out;
        out.reserve(m_text.size() + m_text.size() / 16);
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '\r' && i + 1 < m_text.size() && m_text[i + 1] == '\n') {
                continue;
            }
            if (c == '\n') {
                out.append("\r\n");
            } else {
                out.push_back(c);
            }
        }
        return out;
    }

private:
    std::string m_text;
};

const char* EnabledText(int flag) { return flag != 0 ? "Enabled" : "Disabled"; }

// The domain text, or the number itself for a value that only a console could have sent.
std::string Domain(std::span<const DomainEntry> table, int value)
{
    return InDomain(table, value) ? std::string(DomainText(table, value)) : std::to_string(value);
}

// A field's value as its report line shows it; flags as the given words.
std::string Shown(const RecordField& field, long long value, const char* on, const char* off)
{
    switch (field.show) {
    case FieldShow::kFlag: return value != 0 ? on : off;
    case FieldShow::kDomain: return Domain(field.domain(), static_cast<int>(value));
    default: return std::to_string(value);
    }
}

std::vector<const RecordField*> InReportOrder(std::span<const RecordField> fields)
{
    std::vector<const RecordField*> out;
    for (const RecordField& field : fields) {
        out.push_back(&field);
    }
    std::sort(out.begin(), out.end(),
              [](const RecordField* a, const RecordField* b) { return a->reportRank < b->reportRank; });
    return out;
}

std::string ProductNameOrNone(const ConsoleConfig& c, std::size_t index)
{
    const std::string_view name = FieldText(c.productName[index]);
    const std::size_t last = name.find_last_not_of(" \t\r\n\v\f");
    return last == std::string_view::npos ? std::string("None") : std::string(name);
}

// The grade label of a product reference; "Unassigned" for 0 or an unknown product.
std::string GradeOf(const ConsoleConfig& c, int product)
{
    if (product < 1 || product > kProductCount) {
        return "Unassigned";
    }
    return std::string(FieldText(c.gradeLabel[static_cast<std::size_t>(product - 1)]));
}

void AddTankLine(ReportBuilder& r, const ConsoleConfig& c, const char* label, int tank)
{
    if (tank == 0) {
        r.Add("\t\t\t%s: Unassigned\n", label);
        return;
    }
    const int product = tank <= kTankCount ? c.tankAssignment[static_cast<std::size_t>(tank - 1)].product : 0;
    r.Add("\t\t\t%s: %d - ", label, tank);
    r.AddText(GradeOf(c, product));
    r.AddText("\n");
}

}  // namespace

std::string ReportText(const COrvoConfigureDoc& doc)
{
    const CLocaleScope cLocale;  // "000098.765", never "000098,765"
    const ConsoleConfig& c = doc.m_config;
    const PumpMakerFacts& facts = FactsFor(c.pumpMaker);
    ReportBuilder r;

    r.AddText("System Name: ");
    r.AddText(doc.m_strSystemName);
    r.AddText("\n\nLocation:\n");
    r.AddText(doc.m_strLocation);
    r.AddText("\n\nTelephone Number: ");
    r.AddText(doc.m_strTelephone);
    r.Add("\n\nDirect Connection: %s\n\n", doc.m_bDirectConnection != 0 ? "True" : "False");
    r.Add("Keypad Setup: %s\n\n", EnabledText(doc.m_bKeypadSetup));

    r.Add("Tank Assignment:\n\n");
    for (int t = 0; t < kTankCount; ++t) {
        const TankAssignment& tank = c.tankAssignment[static_cast<std::size_t>(t)];
        r.Add("\tTank %d:\n\t\tGrade: ", t + 1);
        r.AddText(GradeOf(c, tank.product));
        r.Add("\n\t\tVolume: %010.3f\n\n", static_cast<double>(tank.volume) * 0.001);
    }

    r.Add("Product Names:\n\n");
    for (int p = 0; p < kProductCount; ++p) {
        const auto index = static_cast<std::size_t>(p);
        r.Add("\tProduct %d: ", p + 1);
        r.AddText(ProductNameOrNone(c, index));
        if (facts.reportBlendRatios) {
            if (c.blendRatio[index] > 100) {
                r.Add("\n\t\tBlend Ratio: Not Used");
            } else {
                r.Add("\n\t\tBlend Ratio: %d%%", c.blendRatio[index]);
            }
        }
        r.Add("\n\n");
    }

    r.Add("Price Assignment:\n\n");
    for (int p = 0; p < kProductCount; ++p) {
        const auto index = static_cast<std::size_t>(p);
        r.Add("\t%d: ", p + 1);
        r.AddText(ProductNameOrNone(c, index));
        const char* separator = "\n\t\t";
        for (const RecordField& field : PriceGroup().fields) {
            r.Add("%s%s: %05.3f", separator, field.reportLabel, static_cast<double>(field.get(c, index)) * 0.001);
            separator = "   ";
        }
        r.Add("\n\n");
    }

    r.Add("Pump Setup:\n\n");
    const int hoses = facts.reportTokheimAndHoseH ? kHoseCount : kHoseCount - 1;
    for (int p = 0; p < kPumpCount; ++p) {
        const PumpSetup& pump = c.pumpSetup[static_cast<std::size_t>(p)];
        r.Add("\tPump %d:\n", p + 1);
        for (const RecordField* field : InReportOrder(PumpGroup().fields)) {
            if (field->item == kItemTokheimPumpTypes && !facts.reportTokheimAndHoseH) continue;
            r.Add("\t\t%s: %s\n", field->reportLabel,
                  Shown(*field, field->get(c, static_cast<std::size_t>(p)), "Yes", "No").c_str());
        }
        for (int h = 0; h < hoses; ++h) {
            const HoseSetup& hose = pump.hoses[static_cast<std::size_t>(h)];
            r.Add("\t\tHose %c:\n", static_cast<char>('A' + h));
            if (hose.product == 0) {
                r.Add("\t\t\tProduct Number/Name: Unassigned\n");
            } else {
                r.Add("\t\t\tProduct Number/Name: %d - ", hose.product);
                if (hose.product <= kProductCount) {
                    r.AddText(FieldText(c.productName[static_cast<std::size_t>(hose.product - 1)]));
                } else {
                    r.AddText("Unassigned");
                }
                r.AddText("\n");
            }
            AddTankLine(r, c, "First Tank", hose.firstTank);
            AddTankLine(r, c, "Second Tank", hose.secondTank);
        }
        r.Add("\n");
    }

    r.Add("Receipt Header:\n\n");
    for (int l = 0; l < kReceiptLineCount; ++l) {
        r.Add("\tLine %d: ", l + 1);
        r.AddText(FieldText(c.receiptLine[static_cast<std::size_t>(l)]));
        r.AddText("\n");
    }
    r.Add("\n");

    r.Add("Console Setup:\n\n");
    for (const RecordField* field : InReportOrder(ConsoleSetupGroup().fields)) {
        r.Add("\t%s: %s\n\n", field->reportLabel, Shown(*field, field->get(c, 0), "Enabled", "Disabled").c_str());
    }
    r.Add("\n");
    return r.Finish();
}

}  // namespace orvo
