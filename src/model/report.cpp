/*
 * Renders one system document as a tabbed text of fixed sections, from identity and tanks down to
 * the console setup. ReportText sets the section order, while labels, line order and value formats
 * within a section come from the record tables through InReportOrder and Shown. The pieces gather
 * in a ReportBuilder with plain "\n" line ends, and its Finish, called last, makes them uniform.
 * The pump maker's facts decide whether blend ratios, one pump type line and the last hose appear.
 * Numbers depend on the C locale being in force while they are formatted.
 */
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
        // vsnprintf returns the length the full text would have had, even when it was cut to fit.
        // The min keeps append inside the buffer, so a longer piece ends after 511 characters; a
        // negative result, an error, adds nothing.
        char buffer[512];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (length > 0) {
            m_text.append(buffer, std::min(static_cast<std::size_t>(length), sizeof buffer - 1));
        }
    }
    // For stored and variable texts: they have no length limit here, and a percent sign in them is
    // not taken as a format.
    void AddText(std::string_view text) { m_text.append(text); }

    // Every line end as CR LF: a CR LF already in a stored text stays one line end.
    std::string Finish() const
    {
        std::string out;
        out.reserve(m_text.size() + m_text.size() / 16);
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            const char c = m_text[i];
            // The CR is dropped because the LF after it writes both characters again. "a\r\nb\nc"
            // thus ends both lines with one CR LF, while a CR without an LF is copied as it is.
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

// The grade label of a product reference; "Unassigned" for 0 or an unknown product.
std::string GradeOf(const ConsoleConfig& c, long long product)
{
    // Products count from 1, so the test also protects the subtraction below: 0 would turn into a
    // huge index.
    if (product < 1 || product > kProductCount) {
        return "Unassigned";
    }
    return std::string(FieldText(c.gradeLabel[static_cast<std::size_t>(product - 1)]));
}

std::string Thousandths(long long value, int width)
{
    char text[32];
    // The width is a minimum that includes the point and three decimals: 5 at width 5 gives
    // "0.005", and 65535 gives "65.535", one character wider. The point follows the current
    // locale, which the caller must have set.
    std::snprintf(text, sizeof text, "%0*.3f", width, static_cast<double>(value) * 0.001);
    return text;
}

// A field's value of entry `index` as its report line shows it; flags as the given words.
std::string Shown(const RecordField& field, const ConsoleConfig& c, std::size_t index, const char* on = "Yes",
                  const char* off = "No")
{
    if (field.IsText()) {
        const std::string_view text = field.getText(c, index);
        // A text of nothing but white space counts as blank, but only fields marked kTextOrNone
        // then read "None"; others show their characters unchanged.
        const bool blank = text.find_last_not_of(" \t\r\n\v\f") == std::string_view::npos;
        return field.reportShow == ReportShow::kTextOrNone && blank ? std::string("None") : std::string(text);
    }
    const long long value = field.get(c, index);
    // The report's special forms are decided first and return at once. kAsShown leaves this switch
    // and is handled by the field's general kind below.
    switch (field.reportShow) {
    // 100 gives "100%", and 255 gives "Not Used".
    case ReportShow::kPercent: return value > 100 ? std::string("Not Used") : std::to_string(value) + "%";
    case ReportShow::kGradeOfProduct: return GradeOf(c, value);
    case ReportShow::kProductNumberAndName:
    case ReportShow::kTankNumberAndGrade: {
        // Must come before the subtraction, which would wrap to a huge index for 0.
        if (value == 0) return "Unassigned";
        const auto entry = static_cast<std::size_t>(value - 1);
        // Stays in place when the number lies beyond the known entries, so the number itself is
        // still shown in front of it.
        std::string name = "Unassigned";
        if (field.reportShow == ReportShow::kTankNumberAndGrade) {
            // Goes in two steps, from the tank to its product and from there to the grade label.
            // The array is read only after the count is checked; 0 in its place makes GradeOf
            // answer "Unassigned". Tank 3 without a product reads "3 - Unassigned".
            name = GradeOf(c, value <= kTankCount ? c.tankAssignment[entry].product : 0);
        } else if (value <= kProductCount) {
            name = FieldText(c.productName[entry]);
        }
        return std::to_string(value) + " - " + name;
    }
    case ReportShow::kAsShown:
    case ReportShow::kTextOrNone: break;
    }
    switch (field.show) {
    case FieldShow::kFlag: return value != 0 ? on : off;
    case FieldShow::kDomain: return Domain(field.domain(), static_cast<int>(value));
    case FieldShow::kThousandths: return Thousandths(value, field.reportWidth);
    // Plain numbers end here; texts have already returned above.
    default: return std::to_string(value);
    }
}

// The fields of a group that have a report line, in the report's order.
std::vector<const RecordField*> InReportOrder(std::span<const RecordField> fields)
{
    std::vector<const RecordField*> out;
    for (const RecordField& field : fields) {
        // An empty report label is how a field stays out of the report, as the product code and
        // the hose percent do.
        if (*field.reportLabel != '\0') out.push_back(&field);
    }
    // Stable, so fields of equal rank keep their table order.
    std::stable_sort(out.begin(), out.end(),
                     [](const RecordField* a, const RecordField* b) { return a->reportRank < b->reportRank; });
    return out;
}

// "\t\tGrade: Super\n" for each reported field of an entry, at the given indent.
void AddLines(ReportBuilder& r, const ConsoleConfig& c, const RecordGroup& group, std::size_t index,
              const char* indent)
{
    for (const RecordField* field : InReportOrder(group.fields)) {
        r.AddText(indent);
        r.AddText(field->reportLabel);
        r.AddText(": ");
        r.AddText(Shown(*field, c, index));
        r.AddText("\n");
    }
}

}  // namespace

std::string ReportText(const COrvoConfigureDoc& doc)
{
    // Declared before the first number is formatted and kept until the function returns, so it
    // covers every call of Shown.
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
        r.Add("\tTank %d:\n", t + 1);
        AddLines(r, c, TankGroup(), static_cast<std::size_t>(t), "\t\t");
        r.Add("\n");
    }

    // Each product's line carries its name; its blend ratio follows on a line of its own.
    r.Add("Product Names:\n\n");
    for (int p = 0; p < kProductCount; ++p) {
        const auto index = static_cast<std::size_t>(p);
        for (const RecordField* field : InReportOrder(ProductGroup().fields)) {
            r.Add("\t%s %d: ", field->reportLabel, p + 1);
            r.AddText(Shown(*field, c, index));
        }
        // The name's line is still open here, so the ratio's format starts with the line break;
        // the two breaks after the loop close whichever came last.
        if (facts.reportBlendRatios) {
            for (const RecordField* field : InReportOrder(BlendRatioGroup().fields)) {
                r.Add("\n\t\t%s: ", field->reportLabel);
                r.AddText(Shown(*field, c, index));
            }
        }
        r.Add("\n\n");
    }

    r.Add("Price Assignment:\n\n");
    for (int p = 0; p < kProductCount; ++p) {
        const auto index = static_cast<std::size_t>(p);
        r.Add("\t%d:", p + 1);
        for (const RecordField* field : InReportOrder(ProductGroup().fields)) {
            r.AddText(" ");
            r.AddText(Shown(*field, c, index));
        }
        // The first price starts a new line and the later ones follow it after three spaces, as in
        // "Self: 1.999   Mini: 2.009   Full: 2.099".
        const char* separator = "\n\t\t";
        for (const RecordField* field : InReportOrder(PriceGroup().fields)) {
            r.Add("%s%s: ", separator, field->reportLabel);
            r.AddText(Shown(*field, c, index));
            separator = "   ";
        }
        r.Add("\n\n");
    }

    r.Add("Pump Setup:\n\n");
    // Only the number of hoses printed shrinks, not the spacing of the entries.
    const int hoses = facts.reportTokheimAndHoseH ? kHoseCount : kHoseCount - 1;
    for (int p = 0; p < kPumpCount; ++p) {
        r.Add("\tPump %d:\n", p + 1);
        for (const RecordField* field : InReportOrder(PumpGroup().fields)) {
            // Picked out by its item, not its position, so the rows of kPumpFields can be
            // reordered freely.
            if (field->item == kItemTokheimPumpTypes && !facts.reportTokheimAndHoseH) continue;
            r.Add("\t\t%s: ", field->reportLabel);
            r.AddText(Shown(*field, c, static_cast<std::size_t>(p)));
            r.AddText("\n");
        }
        for (int h = 0; h < hoses; ++h) {
            r.Add("\t\tHose %c:\n", static_cast<char>('A' + h));
            // The step between pumps is the full kHoseCount even when the last hose is not
            // printed; using the shorter count would show hoses of the wrong pump.
            AddLines(r, c, HoseGroup(), static_cast<std::size_t>(p * kHoseCount + h), "\t\t\t");
        }
        r.Add("\n");
    }

    // A plain list: each line is named by the field's label and its number.
    r.Add("Receipt Header:\n\n");
    for (int l = 0; l < kReceiptLineCount; ++l) {
        for (const RecordField* field : InReportOrder(ReceiptGroup().fields)) {
            r.Add("\t%s %d: ", field->reportLabel, l + 1);
            r.AddText(Shown(*field, c, static_cast<std::size_t>(l)));
            r.AddText("\n");
        }
    }
    r.Add("\n");

    r.Add("Console Setup:\n\n");
    for (const RecordField* field : InReportOrder(ConsoleSetupGroup().fields)) {
        r.Add("\t%s: ", field->reportLabel);
        // The group is a single object, so its index is 0. Flags read "Enabled" or "Disabled"
        // here, against the default "Yes" or "No" for a pump's card reader.
        r.AddText(Shown(*field, c, 0, "Enabled", "Disabled"));
        r.AddText("\n\n");
    }
    r.Add("\n");
    return r.Finish();
}

}  // namespace orvo
