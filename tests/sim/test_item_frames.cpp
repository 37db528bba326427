// Every item the simulated console sends and stores, pinned byte for byte over a few records:
// the reply data of each read, and what each write (as sent, reordered, or with odd bytes)
// leaves in a record that held other values. ORVO_UPDATE_GOLDEN=1 rewrites the expected file.
#include "model/model_fixtures.h"
#include "protocol/frame.h"
#include "sim/console_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace orvo::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::size_t;

struct Record {
    std::string name;
    ConsoleConfig config;
};

// Values no dialog would store: out of their domains, flags of 2, a NUL inside a text.
ConsoleConfig OddRecord()
{
    // Starts from a filled record and assigns the fields directly, which gets values past the
    // setters.
    ConsoleConfig c = orvo::test::MakeFullSystem(3).m_config;
    c.consoleType = 12;
    c.pumpMaker = 7;
    c.audioCollect = 300;
    c.autoPrint = 2;
    c.discount = 255;
    c.maxPreset = 70000;
    c.cardReaderBaud = 200;
    c.month = 13;
    c.day = 40;
    c.year = 300;
    c.hour = 25;
    c.minute = 61;
    c.second = 99;
    c.twelveHour = 2;
    c.pm = 3;
    for (size_t i = 0; i < kProductCount; ++i) {
        c.blendRatio[i] = static_cast<std::uint8_t>(101 + i * 20);
        c.tankAssignment[i].product = static_cast<std::uint8_t>(9 + i * 30);
        // Sets the top bit of the 16-bit price, so treating it as signed would show.
        c.priceAssignment[i].fullPrice = static_cast<std::uint16_t>(0x8000 + i);
    }
    c.productName[2][5] = '\0';
    // Negative where char is signed, so a sign-extending conversion would change the output.
    c.productCode[6][0] = '\xFF';
    c.receiptLine[1][19] = '\0';
    for (size_t p = 0; p < kPumpCount; ++p) {
        PumpSetup& pump = c.pumpSetup[p];
        pump.serviceType = static_cast<std::uint8_t>(3 + p);
        pump.selectType = static_cast<std::uint8_t>(250 - p);
        pump.tokheimPumpType = static_cast<std::uint8_t>(p * 17);
        pump.hasCardReader = static_cast<std::uint8_t>(p % 3);
        for (size_t h = 0; h < kHoseCount; ++h) {
            // The percent is different for each pump and hose, from 100 for the first to 227 for
            // the last, so hoses stored in a wrong place show.
            pump.hoses[h] = {static_cast<std::uint8_t>(9 + h), static_cast<std::uint8_t>(p + h),
                             static_cast<std::uint8_t>(200 + h), static_cast<std::uint8_t>(100 + p * 8 + h)};
        }
    }
    return c;
}

std::vector<Record> Records()
{
    // The order counts: Transcript writes each record onto the one after it, and both names and
    // order are part of the expected file.
    std::vector<Record> out;
    ConsoleConfig blank;
    blank.SetDate(12, 31, 99);  // a new record starts at today's date
    blank.SetTime(23, 59, 58, 0, 0);
    out.push_back({"blank", blank});
    for (int maker : {1, 4}) {
        ConsoleConfig c = orvo::test::MakeFullSystem(maker).m_config;
        // Maker 1 gets 3/28 and 9:41:07 with the 12-hour flag off, maker 4 gets 6/28 and 12:41:07
        // with it on, so both states of the flag are covered.
        c.SetDate(static_cast<std::uint16_t>(maker + 2), 28, 27);
        c.SetTime(static_cast<std::uint16_t>(maker + 8), 41, 7, maker == 4, 1);
        out.push_back({"full" + std::to_string(maker), c});
    }
    out.push_back({"odd", OddRecord()});
    return out;
}

// The items a read asks for without naming a pump.
constexpr std::pair<const char*, std::uint8_t> kItems[] = {
    {"tanks", item_code::kTankAssignment},
    {"products", item_code::kProductList},
    {"prices", item_code::kPriceAssignment},
    {"receipt", item_code::kReceiptHeader},
    {"serviceTypes", item_code::kServiceTypes},
    {"selectTypes", item_code::kSelectTypes},
    {"pumpTypes", item_code::kTokheimPumpTypes},
    {"cardReaders", item_code::kCardReaderFlags},
    {"setup", item_code::kConsoleSetup},
    {"keypad", item_code::kKeypadSetup},
    {"blendRatios", item_code::kBlendRatios},
    {"date", item_code::kDate},
    {"time", item_code::kTime},
};
// These need the pump in the request, so Transcript handles them apart from kItems.
constexpr std::pair<const char*, std::uint8_t> kHoseItems[] = {
    {"hoses", item_code::kHoseSetup},
    {"tokheimHoses", item_code::kTokheimHoseSetup},
};
// Pumps count from 1 in a request: the first, the second, one from the upper half and the last.
constexpr std::uint8_t kPumps[] = {1, 2, 9, 16};

std::string HexOf(const Bytes& bytes)
{
    std::string out;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += pair;
    }
    return out;
}

std::string Read(const ConsoleConfig& c, std::uint8_t code, const Bytes& request)
{
    const std::optional<Bytes> data = EncodeItem(c, code, request);
    // Keeps a request without reply data visible in the transcript as "none".
    return data ? HexOf(*data) : "none";
}

// Every value the record holds, listed here apart from the field table so a change of the
// table cannot move it; hashed so each write takes one line.
std::string Fingerprint(const ConsoleConfig& c)
{
    std::string text;
    // The comma keeps neighbours apart: 1 and 23 give "1,23," while 12 and 3 give "12,3,".
    auto number = [&text](long long value) { text += std::to_string(value) + ','; };
    // Takes the full width by its size, so bytes after a NUL count too.
    auto raw = [&text](const auto& field) { text.append(field.data(), field.size()); };
    for (long long v : {c.consoleType, c.pumpMaker, c.audioCollect, c.audioCall, c.maxPreset, c.cardReaderBaud}) {
        number(v);
    }
    for (int v : {c.autoPrint, c.prepayOnly, c.stackedSales, c.discount, c.forcePaymentSelection, c.autoAuthorize,
                  c.debitSales, c.useKestrelPrinter, c.twelveHour, c.pm}) {
        number(v);
    }
    for (int v : {c.month, c.day, c.year, c.hour, c.minute, c.second}) number(v);
    for (size_t i = 0; i < kProductCount; ++i) {
        raw(c.productCode[i]);
        raw(c.productName[i]);
        raw(c.gradeLabel[i]);
        number(c.blendRatio[i]);
        number(c.tankAssignment[i].product);
        number(c.tankAssignment[i].volume);
        number(c.priceAssignment[i].selfPrice);
        number(c.priceAssignment[i].miniPrice);
        number(c.priceAssignment[i].fullPrice);
    }
    for (const PumpSetup& pump : c.pumpSetup) {
        for (int v : {pump.serviceType, pump.selectType, pump.tokheimPumpType, pump.hasCardReader}) number(v);
        for (const HoseSetup& hose : pump.hoses) {
            for (int v : {hose.product, hose.firstTank, hose.secondTank, hose.percent}) number(v);
        }
    }
    for (const auto& line : c.receiptLine) raw(line);
    for (std::uint8_t key : c.keyCodes) number(key);
    // 64-bit FNV-1a. The value goes into a stored file, so it has to be the same with every
    // standard library, which std::hash does not promise. Adding, dropping or reordering a field
    // above changes the fingerprints and calls for a new expected file.
    std::uint64_t hash = 14695981039346656037ull;
    for (char ch : text) {
        // Without the cast a byte of FF hex would be sign-extended where char is signed and flip
        // the upper bits of the hash as well.
        hash = (hash ^ static_cast<std::uint8_t>(ch)) * 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

std::string Write(ConsoleConfig base, std::uint8_t code, const Bytes& data)
{
    // `base` is a copy, so the caller's record is unchanged. The fingerprint is added for a
    // refused write too, which shows whether the refusal left anything behind.
    const bool stored = ApplyItem(base, code, data);
    return (stored ? "stored " : "refused ") + Fingerprint(base);
}

// A frame of records of `size` bytes, each naming its product first: in reverse order, the
// last one naming product 9 and so skipped.
Bytes Reordered(Bytes data, size_t size)
{
    const size_t count = data.size() / size;
    Bytes out;
    for (size_t r = count; r-- > 0;) {
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(r * size),
                   data.begin() + static_cast<std::ptrdiff_t>((r + 1) * size));
    }
    // Records A, B, C have become C, B, A, and A's product number now turns into 9. The data must
    // hold at least one record, or this index would be out of range.
    out[(count - 1) * size] = 9;
    return out;
}

Bytes WithTwos(Bytes data)
{
    // Changes product numbers of 1 as well as flags, so the expected file also pins what a frame
    // with such a number leaves.
    for (std::uint8_t& b : data) {
        if (b == 1) b = 2;
    }
    return data;
}

std::string Transcript()
{
    const std::vector<Record> records = Records();
    std::string out;
    for (size_t r = 0; r < records.size(); ++r) {
        const ConsoleConfig& c = records[r].config;
        // Wraps around, so the odd record is written onto the blank one. Writing onto a record
        // with other values shows which fields a write leaves alone.
        const ConsoleConfig& other = records[(r + 1) % records.size()].config;
        out += "== " + records[r].name + " (written onto " + records[(r + 1) % records.size()].name + ")\n";
        for (const auto& [name, code] : kItems) {
            // An item without reply data gives an empty frame instead of an exception.
            const Bytes data = EncodeItem(c, code, {}).value_or(Bytes{});
            out += std::string(name) + " " + HexOf(data) + "\n";
            out += std::string(name) + " written " + Write(other, code, data) + "\n";
            out += std::string(name) + " with 2 for 1 " + Write(other, code, WithTwos(data)) + "\n";
            Bytes longer = data;
            longer.push_back(0);
            out += std::string(name) + " one byte long " + Write(other, code, longer) + "\n";
        }
        out += "products reordered " +
               Write(other, item_code::kProductList,
                     Reordered(EncodeItem(c, item_code::kProductList, {}).value(),
                               1 + kProductCodeWidth + kProductNameWidth)) +
               "\n";
        // Seven bytes per record: the product number and three 16-bit prices.
        out += "prices reordered " +
               Write(other, item_code::kPriceAssignment,
                     Reordered(EncodeItem(c, item_code::kPriceAssignment, {}).value(), 7)) +
               "\n";
        for (const auto& [name, code] : kHoseItems) {
            for (std::uint8_t pump : kPumps) {
                const Bytes data = EncodeItem(c, code, Bytes{pump}).value();
                const std::string head = std::string(name) + " " + std::to_string(pump);
                out += head + " " + HexOf(data) + "\n";
                out += head + " written " + Write(other, code, data) + "\n";
            }
            // Pumps 0 and 17 lie just outside 1 to 16, and the empty request names none.
            out += std::string(name) + " 0 " + Read(c, code, Bytes{0}) + "\n";
            out += std::string(name) + " 17 " + Read(c, code, Bytes{17}) + "\n";
            out += std::string(name) + " unnamed " + Read(c, code, Bytes{}) + "\n";
            // The first data byte names the pump, so clearing it leaves an otherwise good frame
            // without a valid pump.
            Bytes unnamed = EncodeItem(c, code, Bytes{3}).value();
            unnamed[0] = 0;
            out += std::string(name) + " naming pump 0 " + Write(other, code, unnamed) + "\n";
        }
    }
    return out;
}

TEST(ItemFrames, EveryItemIsSentAndStoredAsBefore)
{
    const std::string actual = Transcript();
    const std::filesystem::path expected = std::filesystem::path(ORVO_SIM_GOLDEN_DIR) / "item_frames.txt";
    const char* update = std::getenv("ORVO_UPDATE_GOLDEN");
    // Rewrites the file and returns without comparing, so such a run checks nothing.
    if (update != nullptr && std::string(update) == "1") {
        // Binary mode, here and when reading, keeps line ends the same on each platform. The
        // temporary stream is closed at the end of the statement.
        std::ofstream(expected, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    std::ifstream in(expected, std::ios::binary);
    ASSERT_TRUE(in) << expected;
    // istreambuf_iterator keeps white space, which istream_iterator would skip.
    const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(golden, actual) << "differs from " << expected;
}

}  // namespace
}  // namespace orvo::sim
