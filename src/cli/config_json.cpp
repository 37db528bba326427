#include "cli/config_json.h"

#include <istream>
#include <set>
#include <vector>

#include "model/cp1252.h"
#include "model/identity_checks.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace orvo::cli {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string Text(std::string_view bytes) { return Cp1252ToUtf8(bytes); }

// ------------------------------------------------------------------ applying

struct Refusal {
    std::string message;
};

class Applier {
public:
    explicit Applier(COrvoConfigureDoc& doc) : m_doc(doc), m_c(doc.m_config) {}

    void Apply(const json& changes)
    {
        Object(
            changes, "",
            {
                {"systemName", [this](const json& v, const std::string& p) { SystemName(v, p); }},
                {"location", [this](const json& v, const std::string& p) { Location(v, p); }},
                {"telephone", [this](const json& v, const std::string& p) { Telephone(v, p); }},
                {"directConnection",
                 [this](const json& v, const std::string& p) { m_doc.m_bDirectConnection = Int(v, p, 0, 1); }},
                {"keypadSetup",
                 [this](const json& v, const std::string& p) { m_doc.m_bKeypadSetup = Int(v, p, 0, 1); }},
                {"lastSync", [this](const json& v, const std::string& p) { m_doc.m_strLastSync = OneLine(v, p); }},
                {"needsSync",
                 [this](const json& v, const std::string& p) {
                     m_doc.m_bNeedsSync = Int(v, p, 0, 1);
                     m_needsSyncGiven = true;
                 }},
                {"consoleSetup",
                 [this](const json& v, const std::string& p) {
                     Config();
                     ConsoleSetup(v, p);
                 }},
                {"pumps",
                 [this](const json& v, const std::string& p) {
                     Config();
                     Pumps(v, p);
                 }},
                {"receiptHeader",
                 [this](const json& v, const std::string& p) {
                     Config();
                     Receipt(v, p);
                 }},
                {"products",
                 [this](const json& v, const std::string& p) {
                     Config();
                     Products(v, p);
                 }},
                {"tanks",
                 [this](const json& v, const std::string& p) {
                     Config();
                     Tanks(v, p);
                 }},
                {"prices",
                 [this](const json& v, const std::string& p) {
                     Config();
                     Prices(v, p);
                 }},
                {"keyCodes",
                 [this](const json& v, const std::string& p) {
                     Config();
                     KeyCodes(v, p);
                 }},
                {"blendRatios",
                 [this](const json& v, const std::string& p) {
                     Config();
                     BlendRatios(v, p);
                 }},
            });
        // A system file of a seven-hose maker has no hose H: what would be dropped on saving
        // is refused instead (the maker may have changed in the same changes).
        const auto fileHoses = static_cast<std::size_t>(FileHoseCount(m_c.pumpMaker));
        for (std::size_t p = 0; p < static_cast<std::size_t>(kPumpCount); ++p) {
            for (std::size_t h = fileHoses; h < static_cast<std::size_t>(kHoseCount); ++h) {
                const HoseSetup& hose = m_c.pumpSetup[p].hoses[h];
                if (hose.product != 0 || hose.firstTank != 0 || hose.secondTank != 0 || hose.percent != 0) {
                    Refuse(At(At("pumps", p) + ".hoses", h), "systems of this pump maker have hoses A..G only");
                }
            }
        }
        if (m_configChanged && !m_needsSyncGiven) {
            m_doc.m_bNeedsSync = 1;
        }
    }

private:
    using Handler = std::function<void(const json&, const std::string&)>;

    [[noreturn]] static void Refuse(const std::string& path, const std::string& why)
    {
        throw Refusal{(path.empty() ? std::string("changes") : path) + ": " + why};
    }

    static std::string Join(const std::string& path, const std::string& key)
    {
        return path.empty() ? key : path + "." + key;
    }

    void Config() { m_configChanged = true; }

    using Keys = std::initializer_list<std::pair<const char*, Handler>>;

    // Keys are applied in the order of the schema, so the first refusal does not depend on
    // how the changes are written.
    static void Object(const json& value, const std::string& path, Keys keys)
    {
        if (!value.is_object()) {
            Refuse(path, "expected an object");
        }
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool known = std::any_of(keys.begin(), keys.end(),
                                           [&it](const auto& key) { return it.key() == key.first; });
            if (!known) {
                Refuse(Join(path, it.key()), "unknown key");
            }
        }
        for (const auto& [key, handler] : keys) {
            const auto found = value.find(key);
            if (found != value.end()) {
                handler(*found, Join(path, key));
            }
        }
    }

    static const json& Array(const json& value, const std::string& path, std::size_t length)
    {
        if (!value.is_array() || value.size() != length) {
            Refuse(path, "expected an array of " + std::to_string(length) + " entries");
        }
        return value;
    }

    static std::string At(const std::string& path, std::size_t index)
    {
        return path + "[" + std::to_string(index) + "]";
    }

    static long long Number(const json& value, const std::string& path)
    {
        if (value.is_number_unsigned()) {
            const auto u = value.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                Refuse(path, value.dump() + " is too large");
            }
            return static_cast<long long>(u);
        }
        if (!value.is_number_integer()) {
            Refuse(path, value.dump() + " is not an integer");
        }
        return value.get<long long>();
    }

    static int Int(const json& value, const std::string& path, long long low, long long high)
    {
        const long long n = Number(value, path);
        if (n < low || n > high) {
            Refuse(path,
                   std::to_string(n) + " is not within " + std::to_string(low) + ".." + std::to_string(high));
        }
        return static_cast<int>(n);
    }

    static std::uint8_t Byte(const json& v, const std::string& p, long long high)
    {
        return static_cast<std::uint8_t>(Int(v, p, 0, high));
    }

    // A text converted to the file's character set.
    static std::string Bytes(const json& value, const std::string& path)
    {
        if (!value.is_string()) {
            Refuse(path, "expected a text");
        }
        const std::optional<std::string> bytes = Utf8ToCp1252(value.get<std::string>());
        if (!bytes) {
            Refuse(path, "the text has characters that cannot be stored in a system file (Windows-1252)");
        }
        if (bytes->find('\0') != std::string::npos) {
            Refuse(path, "the text contains a NUL character");
        }
        return *bytes;
    }

    // One line of the system file: a line break would shift every later value.
    static std::string OneLine(const json& value, const std::string& path)
    {
        std::string bytes = Bytes(value, path);
        if (bytes.find_first_of("\r\n") != std::string::npos) {
            Refuse(path, "the text must be a single line");
        }
        if (bytes == "^") {
            Refuse(path, "the text cannot be ^");
        }
        return bytes;
    }

    static std::string Checked(std::string bytes, const std::string& path, const std::string& message)
    {
        if (!message.empty()) {
            Refuse(path, message);
        }
        return bytes;
    }

    void SystemName(const json& v, const std::string& p)
    {
        const std::string name = OneLine(v, p);
        m_doc.m_strSystemName = Checked(name, p, SystemNameProblem(name));
    }
    void Location(const json& v, const std::string& p)
    {
        const std::string location = WithCrLf(Bytes(v, p));
        m_doc.m_strLocation = Checked(location, p, LocationProblem(location));
    }
    void Telephone(const json& v, const std::string& p)
    {
        const std::string telephone = OneLine(v, p);
        m_doc.m_strTelephone = Checked(telephone, p, TelephoneProblem(telephone));
    }

    void ConsoleSetup(const json& value, const std::string& path)
    {
        const auto flag = [this](std::uint8_t ConsoleConfig::*field) {
            return [this, field](const json& v, const std::string& p) { m_c.*field = Byte(v, p, 1); };
        };
        Object(value, path,
               {
                   {"consoleType",
                    [this](const json& v, const std::string& p) {
                        const long long n = Number(v, p);
                        if (n != 8 && n != 16) {
                            Refuse(p, std::to_string(n) + " is not 8 or 16");
                        }
                        m_c.consoleType = static_cast<std::int32_t>(n);
                    }},
                   {"pumpMaker", [this](const json& v, const std::string& p) { m_c.pumpMaker = Int(v, p, 0, 5); }},
                   {"audioCollect",
                    [this](const json& v, const std::string& p) { m_c.audioCollect = Int(v, p, 0, 2); }},
                   {"audioCall", [this](const json& v, const std::string& p) { m_c.audioCall = Int(v, p, 0, 2); }},
                   {"autoPrint", flag(&ConsoleConfig::autoPrint)},
                   {"prepayOnly", flag(&ConsoleConfig::prepayOnly)},
                   {"stackedSales", flag(&ConsoleConfig::stackedSales)},
                   {"discount", flag(&ConsoleConfig::discount)},
                   {"forcePaymentSelection",
                    [this](const json& v, const std::string& p) { m_c.SetForcePaymentSelection(Byte(v, p, 1)); }},
                   {"autoAuthorize",
                    [this](const json& v, const std::string& p) { m_c.SetAutoAuthorize(Byte(v, p, 1)); }},
                   {"debitSales", flag(&ConsoleConfig::debitSales)},
                   {"useKestrelPrinter", flag(&ConsoleConfig::useKestrelPrinter)},
                   {"maxPreset",
                    [this](const json& v, const std::string& p) {
                        const long long n = Number(v, p);
                        if (n < 1 || n > 65535 || m_c.SetMaxPreset(n) != 0) {
                            Refuse(p, std::to_string(n) + " is not within 1..65535");
                        }
                    }},
                   {"cardReaderBaud",
                    [this](const json& v, const std::string& p) { m_c.cardReaderBaud = Int(v, p, 0, 3); }},
               });
    }

    void Pumps(const json& value, const std::string& path)
    {
        const json& pumps = Array(value, path, kPumpCount);
        for (std::size_t i = 0; i < pumps.size(); ++i) {
            const auto pump = static_cast<std::uint16_t>(i);
            Object(
                pumps[i], At(path, i),
                {
                    {"serviceType",
                     [this, pump](const json& v, const std::string& p) {
                         m_c.SetServiceType(pump, Byte(v, p, 2));
                     }},
                    {"selectType", [this, pump](const json& v,
                                                const std::string& p) { m_c.SetSelectType(pump, Byte(v, p, 2)); }},
                    {"tokheimPumpType",
                     [this, pump](const json& v, const std::string& p) {
                         m_c.SetTokheimPumpType(pump, Byte(v, p, 2));
                     }},
                    {"hasCardReader",
                     [this, pump](const json& v, const std::string& p) {
                         m_c.SetCardReader(pump, Byte(v, p, 1));
                     }},
                    {"hoses", [this, pump](const json& v, const std::string& p) { Hoses(v, p, pump); }},
                });
        }
    }

    void Hoses(const json& value, const std::string& path, std::uint16_t pump)
    {
        const json& hoses = Array(value, path, kHoseCount);
        for (std::size_t h = 0; h < hoses.size(); ++h) {
            HoseSetup hose = m_c.pumpSetup[pump].hoses[h];
            int percent = hose.percent;
            Object(
                hoses[h], At(path, h),
                {
                    {"product", [&hose](const json& v, const std::string& p) { hose.product = Byte(v, p, 8); }},
                    {"firstTank",
                     [&hose](const json& v, const std::string& p) { hose.firstTank = Byte(v, p, 8); }},
                    {"secondTank",
                     [&hose](const json& v, const std::string& p) { hose.secondTank = Byte(v, p, 8); }},
                    {"percent", [&percent](const json& v, const std::string& p) { percent = Int(v, p, 0, 100); }},
                });
            m_c.SetHose(pump, static_cast<std::uint16_t>(h), hose.product, hose.firstTank, hose.secondTank,
                        static_cast<std::uint8_t>(percent));
        }
    }

    void Receipt(const json& value, const std::string& path)
    {
        const json& lines = Array(value, path, kReceiptLineCount);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string text = OneLine(lines[i], At(path, i));
            m_c.SetReceiptLine(static_cast<std::uint16_t>(i), text.c_str());
        }
    }

    void Products(const json& value, const std::string& path)
    {
        const json& products = Array(value, path, kProductCount);
        for (std::size_t i = 0; i < products.size(); ++i) {
            std::string code(FieldText(m_c.productCode[i]));
            std::string name(FieldText(m_c.productName[i]));
            Object(products[i], At(path, i),
                   {
                       {"code", [&code](const json& v, const std::string& p) { code = OneLine(v, p); }},
                       {"name", [&name](const json& v, const std::string& p) { name = OneLine(v, p); }},
                   });
            m_c.SetProduct(static_cast<std::uint16_t>(i), code.c_str(), name.c_str());
        }
    }

    void Tanks(const json& value, const std::string& path)
    {
        const json& tanks = Array(value, path, kTankCount);
        for (std::size_t i = 0; i < tanks.size(); ++i) {
            TankAssignment tank = m_c.tankAssignment[i];
            Object(tanks[i], At(path, i),
                   {
                       {"product", [&tank](const json& v, const std::string& p) { tank.product = Byte(v, p, 8); }},
                       {"volume",
                        [&tank](const json& v, const std::string& p) {
                            const long long n = Number(v, p);
                            if (n < 0 || n > 4294967295LL) {
                                Refuse(p, std::to_string(n) + " is not within 0..4294967295");
                            }
                            tank.volume = static_cast<std::uint32_t>(n);
                        }},
                   });
            m_c.SetTank(static_cast<std::uint16_t>(i), tank.product, tank.volume);
        }
    }

    void Prices(const json& value, const std::string& path)
    {
        const json& prices = Array(value, path, kProductCount);
        for (std::size_t i = 0; i < prices.size(); ++i) {
            PriceAssignment entry = m_c.priceAssignment[i];
            const auto price = [](std::uint16_t& field) {
                return [&field](const json& v, const std::string& p) {
                    field = static_cast<std::uint16_t>(Int(v, p, 0, 65535));
                };
            };
            Object(prices[i], At(path, i),
                   {
                       {"self", price(entry.selfPrice)},
                       {"mini", price(entry.miniPrice)},
                       {"full", price(entry.fullPrice)},
                   });
            m_c.SetPrices(static_cast<std::uint16_t>(i), entry.selfPrice, entry.miniPrice, entry.fullPrice);
        }
    }

    void KeyCodes(const json& value, const std::string& path)
    {
        const json& codes = Array(value, path, kKeyCodeCount);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            m_c.SetKeyCode(static_cast<std::uint16_t>(i), Byte(codes[i], At(path, i), 255));
        }
    }

    void BlendRatios(const json& value, const std::string& path)
    {
        const json& ratios = Array(value, path, kProductCount);
        for (std::size_t i = 0; i < ratios.size(); ++i) {
            const std::string p = At(path, i);
            const long long n = Number(ratios[i], p);
            if (n < 0 || n > 255 ||
                m_c.SetBlendRatio(static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(n)) != 0) {
                Refuse(p, std::to_string(n) + " is not within 0..100 or 255 (not used)");
            }
        }
    }

    COrvoConfigureDoc& m_doc;
    ConsoleConfig& m_c;
    bool m_configChanged = false;
    bool m_needsSyncGiven = false;
};

}  // namespace

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

ordered_json SystemToJson(const COrvoConfigureDoc& doc)
{
    const ConsoleConfig& c = doc.m_config;
    ordered_json out;
    out["systemName"] = Text(doc.m_strSystemName);
    out["location"] = Text(doc.m_strLocation);
    out["telephone"] = Text(doc.m_strTelephone);
    out["directConnection"] = doc.m_bDirectConnection;
    out["keypadSetup"] = doc.m_bKeypadSetup;
    out["lastSync"] = Text(doc.m_strLastSync);
    out["needsSync"] = doc.m_bNeedsSync;

    ordered_json setup;
    setup["consoleType"] = c.consoleType;
    setup["pumpMaker"] = c.pumpMaker;
    setup["audioCollect"] = c.audioCollect;
    setup["audioCall"] = c.audioCall;
    setup["autoPrint"] = c.autoPrint;
    setup["prepayOnly"] = c.prepayOnly;
    setup["stackedSales"] = c.stackedSales;
    setup["discount"] = c.discount;
    setup["forcePaymentSelection"] = c.forcePaymentSelection;
    setup["autoAuthorize"] = c.autoAuthorize;
    setup["debitSales"] = c.debitSales;
    setup["useKestrelPrinter"] = c.useKestrelPrinter;
    setup["maxPreset"] = c.maxPreset;
    setup["cardReaderBaud"] = c.cardReaderBaud;
    out["consoleSetup"] = setup;

    ordered_json pumps = ordered_json::array();
    for (const PumpSetup& pump : c.pumpSetup) {
        ordered_json entry;
        entry["serviceType"] = pump.serviceType;
        entry["selectType"] = pump.selectType;
        entry["tokheimPumpType"] = pump.tokheimPumpType;
        entry["hasCardReader"] = pump.hasCardReader;
        ordered_json hoses = ordered_json::array();
        for (const HoseSetup& hose : pump.hoses) {
            ordered_json h;
            h["product"] = hose.product;
            h["firstTank"] = hose.firstTank;
            h["secondTank"] = hose.secondTank;
            h["percent"] = hose.percent;
            hoses.push_back(h);
        }
        entry["hoses"] = hoses;
        pumps.push_back(entry);
    }
    out["pumps"] = pumps;

    ordered_json receipt = ordered_json::array();
    for (const auto& line : c.receiptLine) {
        receipt.push_back(Text(FieldText(line)));
    }
    out["receiptHeader"] = receipt;

    ordered_json products = ordered_json::array();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kProductCount); ++i) {
        ordered_json p;
        p["code"] = Text(FieldText(c.productCode[i]));
        p["name"] = Text(FieldText(c.productName[i]));
        products.push_back(p);
    }
    out["products"] = products;

    ordered_json tanks = ordered_json::array();
    for (const TankAssignment& tank : c.tankAssignment) {
        ordered_json t;
        t["product"] = tank.product;
        t["volume"] = tank.volume;
        tanks.push_back(t);
    }
    out["tanks"] = tanks;

    ordered_json prices = ordered_json::array();
    for (const PriceAssignment& price : c.priceAssignment) {
        ordered_json p;
        p["self"] = price.selfPrice;
        p["mini"] = price.miniPrice;
        p["full"] = price.fullPrice;
        prices.push_back(p);
    }
    out["prices"] = prices;

    ordered_json keys = ordered_json::array();
    for (std::uint8_t code : c.keyCodes) {
        keys.push_back(code);
    }
    out["keyCodes"] = keys;

    ordered_json ratios = ordered_json::array();
    for (std::uint8_t ratio : c.blendRatio) {
        ratios.push_back(ratio);
    }
    out["blendRatios"] = ratios;
    return out;
}

std::string ApplyJson(const json& changes, COrvoConfigureDoc& doc)
{
    try {
        Applier(doc).Apply(changes);
    } catch (const Refusal& refusal) {
        return refusal.message;
    }
    return {};
}

nlohmann::json ParseChangesJson(std::istream& in)
{
    std::vector<std::set<std::string>> keys;  // of each object being parsed
    std::string duplicate;
    const nlohmann::json::parser_callback_t watch = [&](int, nlohmann::json::parse_event_t event,
                                                        nlohmann::json& parsed) {
        switch (event) {
        case nlohmann::json::parse_event_t::object_start: keys.emplace_back(); break;
        case nlohmann::json::parse_event_t::object_end:
            if (!keys.empty()) keys.pop_back();
            break;
        case nlohmann::json::parse_event_t::key:
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
                duplicate = parsed.get<std::string>();
            }
            break;
        default: break;
        }
        return true;
    };
    nlohmann::json result = nlohmann::json::parse(in, watch);
    if (!duplicate.empty()) {
        throw nlohmann::json::other_error::create(501, "the key \"" + duplicate + "\" is given twice", nullptr);
    }
    return result;
}

bool ReadChangesJson(std::istream& in, nlohmann::json& changes, std::string& error)
{
    try {
        changes = ParseChangesJson(in);
        return true;
    } catch (const nlohmann::json::exception& failure) {
        error = failure.what();
        return false;
    }
}

}  // namespace orvo::cli
