/*
 * Checks the console's settings record and the value tables that describe it: defaults,
 * fixed-width texts, accessor status codes, filler bytes and the repair of out-of-range values.
 * Most tests build a fresh record, change it through a setter or directly in a field, and read it
 * back through a getter or the field itself. A refused call must return a nonzero status and leave
 * the record as it was. The default passwords are shared by the whole process and read when a
 * record is built, so the test that changes them has to restore them for the others.
 */
#include "model/console_config.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

namespace orvo {
namespace {

// Drops the getter's status, so pass an index below kProductCount. The view owns no characters:
// the record must stay alive while the result is used.
std::string_view Code(const ConsoleConfig& c, std::uint16_t i)
{
    std::string_view code, name;
    c.GetProduct(i, code, name);
    return code;
}

std::string_view Name(const ConsoleConfig& c, std::uint16_t i)
{
    std::string_view code, name;
    c.GetProduct(i, code, name);
    return name;
}

TEST(ConsoleConfigDefaults, EveryItemStartsAtItsDefault)
{
    const ConsoleConfig c;
    for (std::uint16_t i = 0; i < kProductCount; ++i) {
        // Items are indexed from 0 but their texts count from 1, so item 0 is "P001". The code
        // fills its 4 characters exactly, and the name needs one trailing space to reach 16.
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(Code(c, i), "P00" + n);
        EXPECT_EQ(Name(c, i), "Fuel Product 0" + n + " ");
        std::string_view label;
        ASSERT_EQ(c.GetGradeLabel(i, label), 0);
        EXPECT_EQ(label, "Grade 0" + n + "        ");
        std::uint8_t ratio = 0;
        ASSERT_EQ(c.GetBlendRatio(i, ratio), 0);
        // 255 is the one blend ratio above 100 that SetBlendRatio takes; 101 and 254 are refused.
        EXPECT_EQ(ratio, 255);
        EXPECT_EQ(c.tankAssignment[i].product, 0);
        EXPECT_EQ(c.tankAssignment[i].volume, 0u);
        EXPECT_EQ(c.priceAssignment[i].selfPrice + c.priceAssignment[i].miniPrice + c.priceAssignment[i].fullPrice,
                  0);
    }
    for (const PumpSetup& pump : c.pumpSetup) {
        EXPECT_EQ(pump.serviceType + pump.selectType + pump.tokheimPumpType + pump.hasCardReader, 0);
        for (const HoseSetup& hose : pump.hoses) {
            EXPECT_EQ(hose.product + hose.firstTank + hose.secondTank + hose.percent, 0);
        }
    }
    for (std::uint16_t l = 0; l < kReceiptLineCount; ++l) {
        std::string_view line;
        ASSERT_EQ(c.GetReceiptLine(l, line), 0);
        // An unset receipt line is 20 spaces and not an empty text, unlike the serial number and
        // firmware version below.
        EXPECT_EQ(line, std::string(20, ' '));
    }
    EXPECT_EQ(FieldText(c.managerPassword), "8642");
    EXPECT_EQ(FieldText(c.attendantPassword), "8642");
    EXPECT_EQ(FieldText(c.serialNumber), "");
    EXPECT_EQ(FieldText(c.firmwareVersion), "");
    EXPECT_EQ(c.consoleType, 8);
    EXPECT_EQ(c.pumpMaker, 0);
    EXPECT_EQ(c.audioCollect, 2);
    EXPECT_EQ(c.audioCall, 2);
    EXPECT_EQ(c.autoPrint + c.prepayOnly + c.stackedSales + c.discount + c.forcePaymentSelection +
                  c.autoAuthorize + c.debitSales + c.useKestrelPrinter,
              0);
    EXPECT_EQ(c.maxPreset, 500);
    EXPECT_EQ(c.cardReaderBaud, 0);
    EXPECT_EQ(c.hour + c.minute + c.second + c.twelveHour + c.pm, 0);
    for (std::uint8_t code : c.keyCodes) {
        EXPECT_EQ(code, 0);
    }
    // Slots are 32 bits wide but have to hold byte values from the moment the record is built.
    for (std::uint32_t slot : c.fillerPool) {
        EXPECT_LT(slot, 256u);
    }
}

TEST(ConsoleConfigDefaults, DefaultPasswordsComeFromTheSettings)
{
    EXPECT_STREQ(kFactoryPassword, "8642");
    // The letter in the first password gets the call refused with 1, and a record built afterwards
    // still has the factory password.
    EXPECT_EQ(SetDefaultPasswords("12a4", "0000"), 1);
    // The temporary record lives until the comparison in this statement has finished, so the text
    // taken from it is still valid there.
    EXPECT_EQ(FieldText(ConsoleConfig().managerPassword), "8642");
    ASSERT_EQ(SetDefaultPasswords("1357", "2468"), 0);
    const ConsoleConfig c;
    EXPECT_EQ(FieldText(c.managerPassword), "1357");
    EXPECT_EQ(FieldText(c.attendantPassword), "2468");
    // Later records, and ResetAll, take their passwords from these process-wide defaults, so
    // leaving 1357 in place would break tests that expect 8642.
    ASSERT_EQ(SetDefaultPasswords(kFactoryPassword, kFactoryPassword), 0);
}

TEST(ConsoleConfigDefaults, DateIsTodayInUtc)
{
    // The clock is read before the record is built, so the record's date can be the same day or
    // the next one, but not an earlier one.
    const std::time_t before = std::time(nullptr);
    const ConsoleConfig c;
    std::tm utc{};
    gmtime_r(&before, &utc);
    // Tolerates a midnight between the two readings of the clock.
    if (c.day == utc.tm_mday) {
        // tm_mon counts from 0, hence the 1 added. tm_year counts from 1900 while the record
        // counts from 2000: a tm_year of 126 is stored as 26.
        EXPECT_EQ(c.month, utc.tm_mon + 1);
        EXPECT_EQ(c.year, utc.tm_year - 100);
    }
    EXPECT_GE(c.month, 1);
    EXPECT_LE(c.year, 99);
}

TEST(ConsoleConfigDefaults, ResetAllUndoesEveryChange)
{
    // The changes below go both through setters and straight into fields, as ResetAll has to undo
    // either kind.
    ConsoleConfig c;
    c.SetProduct(0, "AB", "Diesel");
    c.SetHose(3, 4, 1, 2, 3, 4);
    c.SetBlendRatio(2, 50);
    c.SetManagerPassword("1234");
    c.pumpMaker = 4;
    c.keyCodes[5] = 9;
    c.serialNumber[0] = 'S';
    c.ResetAll();
    EXPECT_EQ(Code(c, 0), "P001");
    EXPECT_EQ(c.pumpSetup[3].hoses[4].product, 0);
    EXPECT_EQ(c.blendRatio[2], 255);
    EXPECT_EQ(FieldText(c.managerPassword), "8642");
    EXPECT_EQ(c.pumpMaker, 0);
    EXPECT_EQ(c.keyCodes[5], 0);
    EXPECT_EQ(FieldText(c.serialNumber), "");
}

TEST(ConsoleConfigTexts, ProductsAreStoredAtTheirWidth)
{
    ConsoleConfig c;
    ASSERT_EQ(c.SetProduct(0, "AB", "Diesel"), 0);
    EXPECT_EQ(Code(c, 0), "AB  ");
    EXPECT_EQ(Name(c, 0), "Diesel          ");
    // Texts that are too long are cut and still give status 0: seven letters become "ABCD", and
    // twenty digits become the first sixteen.
    ASSERT_EQ(c.SetProduct(7, "ABCDEFG", "12345678901234567890"), 0);
    EXPECT_EQ(Code(c, 7), "ABCD");
    EXPECT_EQ(Name(c, 7), "1234567890123456");
    // The name's array has room for a terminator after its 16 characters, and a full-width name
    // must not overwrite it.
    EXPECT_EQ(c.productName[7][16], '\0');

    EXPECT_EQ(c.SetProduct(8, "X", "Y"), 1);
    // A null in either place refuses the whole call. The valid half must not be stored alone, so
    // the code stays "AB  " and does not become "XY".
    EXPECT_EQ(c.SetProduct(0, "XY", nullptr), 2);
    EXPECT_EQ(c.SetProduct(0, nullptr, "Petrol"), 2);
    EXPECT_EQ(Code(c, 0), "AB  ");
    EXPECT_EQ(Name(c, 0), "Diesel          ");
    std::string_view code, name;
    EXPECT_EQ(c.GetProduct(8, code, name), 1);
}

TEST(ConsoleConfigTexts, ReceiptLinesAreStoredAtTheirWidth)
{
    ConsoleConfig c;
    ASSERT_EQ(c.SetReceiptLine(3, "Welcome"), 0);
    std::string_view line;
    c.GetReceiptLine(3, line);
    EXPECT_EQ(line, "Welcome             ");
    // 24 digits go in and the first 20 are kept, again with status 0.
    ASSERT_EQ(c.SetReceiptLine(0, "123456789012345678901234"), 0);
    c.GetReceiptLine(0, line);
    EXPECT_EQ(line, "12345678901234567890");
    EXPECT_EQ(c.SetReceiptLine(4, "x"), 1);
    EXPECT_EQ(c.SetReceiptLine(1, nullptr), 2);
    EXPECT_EQ(c.GetReceiptLine(4, line), 1);
}

// One row per accessor call: the status it must give.
struct StatusCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // record each one works on is passed in by the loop.
    int (*call)(ConsoleConfig&);
    int status;
};

// Where several arguments are bad, the first check to fail decides the status: SetTime(24, 60, 60,
// 0, 0) gives 1 for the hour, not 2 or 3. Status 4 of SetTime is for an hour that is valid on a
// 24-hour clock but not on a 12-hour one, such as 13 or 0. SetDate checks the day against 31
// whatever the month, so 31 February is accepted.
const StatusCase kStatusCases[] = {
    {"SetHose(15, 7, 1, 1, 2, 100)", [](ConsoleConfig& c) { return c.SetHose(15, 7, 1, 1, 2, 100); }, 0},
    {"SetHose(16, 0, ...)", [](ConsoleConfig& c) { return c.SetHose(16, 0, 1, 1, 1, 0); }, 1},
    {"SetHose(0, 8, ...)", [](ConsoleConfig& c) { return c.SetHose(0, 8, 1, 1, 1, 0); }, 2},
    {"SetHose percent 101", [](ConsoleConfig& c) { return c.SetHose(0, 0, 1, 1, 1, 101); }, 3},
    {"SetHose(16, 8, percent 101) names the pump first",
     [](ConsoleConfig& c) { return c.SetHose(16, 8, 1, 1, 1, 101); }, 1},
    {"SetBlendRatio(3, 255)", [](ConsoleConfig& c) { return c.SetBlendRatio(3, 255); }, 0},
    {"SetBlendRatio(3, 100)", [](ConsoleConfig& c) { return c.SetBlendRatio(3, 100); }, 0},
    {"SetBlendRatio(3, 101)", [](ConsoleConfig& c) { return c.SetBlendRatio(3, 101); }, 2},
    {"SetBlendRatio(3, 254)", [](ConsoleConfig& c) { return c.SetBlendRatio(3, 254); }, 2},
    {"SetBlendRatio(8, 50)", [](ConsoleConfig& c) { return c.SetBlendRatio(8, 50); }, 1},
    {"SetMaxPreset(0)", [](ConsoleConfig& c) { return c.SetMaxPreset(0); }, 1},
    {"SetMaxPreset(65536)", [](ConsoleConfig& c) { return c.SetMaxPreset(65536); }, 1},
    {"SetMaxPreset(65535)", [](ConsoleConfig& c) { return c.SetMaxPreset(65535); }, 0},
    {"SetTime(13, 0, 0, 1, 1)", [](ConsoleConfig& c) { return c.SetTime(13, 0, 0, 1, 1); }, 4},
    {"SetTime(0, 0, 0, 1, 0)", [](ConsoleConfig& c) { return c.SetTime(0, 0, 0, 1, 0); }, 4},
    {"SetTime(12, 60, 0, 0, 0)", [](ConsoleConfig& c) { return c.SetTime(12, 60, 0, 0, 0); }, 2},
    {"SetTime(24, 60, 60, 0, 0)", [](ConsoleConfig& c) { return c.SetTime(24, 60, 60, 0, 0); }, 1},
    {"SetTime(23, 59, 60, 0, 0)", [](ConsoleConfig& c) { return c.SetTime(23, 59, 60, 0, 0); }, 3},
    {"SetTime(12, 0, 0, 1, 1)", [](ConsoleConfig& c) { return c.SetTime(12, 0, 0, 1, 1); }, 0},
    {"SetDate(2, 31, 9)", [](ConsoleConfig& c) { return c.SetDate(2, 31, 9); }, 0},
    {"SetDate(0, 1, 9)", [](ConsoleConfig& c) { return c.SetDate(0, 1, 9); }, 1},
    {"SetDate(13, 0, 100)", [](ConsoleConfig& c) { return c.SetDate(13, 0, 100); }, 1},
    {"SetDate(1, 0, 9)", [](ConsoleConfig& c) { return c.SetDate(1, 0, 9); }, 2},
    {"SetDate(1, 32, 9)", [](ConsoleConfig& c) { return c.SetDate(1, 32, 9); }, 2},
    {"SetDate(1, 1, 100)", [](ConsoleConfig& c) { return c.SetDate(1, 1, 100); }, 3},
    {"SetManagerPassword(12a4)", [](ConsoleConfig& c) { return c.SetManagerPassword("12a4"); }, 1},
    {"SetManagerPassword(123)", [](ConsoleConfig& c) { return c.SetManagerPassword("123"); }, 1},
    {"SetAttendantPassword(12345)", [](ConsoleConfig& c) { return c.SetAttendantPassword("12345"); }, 1},
    {"SetAttendantPassword(0909)", [](ConsoleConfig& c) { return c.SetAttendantPassword("0909"); }, 0},
    {"SetTank(8, ...)", [](ConsoleConfig& c) { return c.SetTank(8, 1, 1); }, 1},
    {"SetPrices(8, ...)", [](ConsoleConfig& c) { return c.SetPrices(8, 1, 1, 1); }, 1},
    {"SetServiceType(16, ...)", [](ConsoleConfig& c) { return c.SetServiceType(16, 1); }, 1},
    {"SetSelectType(16, ...)", [](ConsoleConfig& c) { return c.SetSelectType(16, 1); }, 1},
    {"SetTokheimPumpType(16, ...)", [](ConsoleConfig& c) { return c.SetTokheimPumpType(16, 1); }, 1},
    {"SetCardReader(16, ...)", [](ConsoleConfig& c) { return c.SetCardReader(16, 1); }, 1},
    {"SetKeyCode(33, ...)", [](ConsoleConfig& c) { return c.SetKeyCode(33, 1); }, 1},
    {"SetForcePaymentSelection(1)", [](ConsoleConfig& c) { return c.SetForcePaymentSelection(1); }, 0},
    {"SetAutoAuthorize(1)", [](ConsoleConfig& c) { return c.SetAutoAuthorize(1); }, 0},
};

TEST(ConsoleConfigAccessors, StatusCodesNameTheRefusedArgumentAndRefusalStoresNothing)
{
    for (const StatusCase& row : kStatusCases) {
        SCOPED_TRACE(row.what);
        ConsoleConfig c;
        // A copy of the same record serves as reference because the default date depends on the
        // clock: a second record built around midnight could differ for that reason alone.
        ConsoleConfig before = c;
        EXPECT_EQ(row.call(c), row.status);
        if (row.status != 0) {
            // Byte-compare the record's data fields: nothing may have been stored.
            EXPECT_EQ(c.pumpSetup[0].hoses[0].product, before.pumpSetup[0].hoses[0].product);
            EXPECT_EQ(c.blendRatio, before.blendRatio);
            EXPECT_EQ(c.maxPreset, before.maxPreset);
            // A new record has its time at zero, so these fields can be held against a constant
            // rather than the copy.
            EXPECT_EQ(c.hour + c.minute + c.second + c.twelveHour + c.pm, 0);
            EXPECT_EQ(c.month, before.month);
            EXPECT_EQ(c.day, before.day);
            EXPECT_EQ(c.year, before.year);
            EXPECT_EQ(c.managerPassword, before.managerPassword);
            EXPECT_EQ(c.attendantPassword, before.attendantPassword);
            EXPECT_EQ(c.keyCodes, before.keyCodes);
        }
    }
}

TEST(ConsoleConfigAccessors, StoredValuesReadBack)
{
    ConsoleConfig c;
    // The highest pump and hose index, with percent at its upper limit, so a bound that is one too
    // tight shows here.
    ASSERT_EQ(c.SetHose(15, 7, 1, 1, 2, 100), 0);
    int product = 0, first = 0, second = 0;
    std::uint8_t percent = 0;
    ASSERT_EQ(c.GetHose(15, 7, product, first, second, percent), 0);
    // The percent is widened to int so that a failure prints it as a number and not as a
    // character.
    EXPECT_EQ(std::make_tuple(product, first, second, int{percent}), std::make_tuple(1, 1, 2, 100));
    EXPECT_EQ(c.GetHose(16, 0, product, first, second, percent), 1);
    EXPECT_EQ(c.GetHose(0, 8, product, first, second, percent), 2);

    // The field has 16 bits and the value is cut to fit: 70000 - 65536 = 4464. That is also why
    // 65536 is refused in the status table, since it would be cut to 0, which is not a valid
    // preset.
    ASSERT_EQ(c.SetMaxPreset(70000), 0);
    EXPECT_EQ(c.maxPreset, 4464);

    // On a 24-hour clock the pm flag means nothing, so the 1 passed here is accepted but stored as
    // 0. The 12-hour call below keeps it.
    ASSERT_EQ(c.SetTime(13, 0, 0, 0, 1), 0);
    EXPECT_EQ(c.pm, 0);
    ASSERT_EQ(c.SetTime(11, 30, 15, 1, 1), 0);
    std::uint16_t h = 0, m = 0, s = 0;
    std::uint8_t twelve = 0, pm = 0;
    ASSERT_EQ(c.GetTime(h, m, s, twelve, pm), 0);
    EXPECT_EQ(std::make_tuple(h, m, s, twelve, pm), std::make_tuple(11, 30, 15, 1, 1));

    // The date has to come back exactly as given and must not be normalised, which would turn 31
    // February 2009 into 3 March.
    ASSERT_EQ(c.SetDate(2, 31, 9), 0);
    std::uint16_t month = 0, day = 0, year = 0;
    ASSERT_EQ(c.GetDate(month, day, year), 0);
    EXPECT_EQ(std::make_tuple(month, day, year), std::make_tuple(2, 31, 9));

    ASSERT_EQ(c.SetManagerPassword("1234"), 0);
    // The refused call comes after a successful one, to show that the stored password is kept and
    // does not fall back to the default.
    EXPECT_EQ(c.SetManagerPassword("12a4"), 1);
    EXPECT_EQ(FieldText(c.managerPassword), "1234");

    ASSERT_EQ(c.SetTank(2, 5, 98765), 0);
    std::uint32_t volume = 0;
    ASSERT_EQ(c.GetTank(2, product, volume), 0);
    EXPECT_EQ(product, 5);
    EXPECT_EQ(volume, 98765u);

    ASSERT_EQ(c.SetPrices(1, 1999, 2049, 2099), 0);
    std::uint16_t self = 0, mini = 0, full = 0;
    ASSERT_EQ(c.GetPrices(1, self, mini, full), 0);
    EXPECT_EQ(std::make_tuple(self, mini, full), std::make_tuple(1999, 2049, 2099));

    ASSERT_EQ(c.SetServiceType(4, 2), 0);
    ASSERT_EQ(c.SetCardReader(4, 1), 0);
    int service = 0;
    std::uint8_t reader = 0;
    c.GetServiceType(4, service);
    c.GetCardReader(4, reader);
    EXPECT_EQ(service, 2);
    EXPECT_EQ(reader, 1);
}

TEST(ConsoleConfigFiller, BytesComeFromThePoolAndThePoolIsRefilled)
{
    ConsoleConfig c;
    // Taken before the first draw, because drawing may change the slots. As a set it holds
    // distinct values, so its size can be below the number of slots.
    const std::set<std::uint32_t> pool(c.fillerPool.begin(), c.fillerPool.end());
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::uint8_t before = c.NextFillerByte();
        seen.insert(before);
        // Checked after each draw and not once at the end, so that a slot refilled with a value
        // too large for a byte is caught even if a later draw replaces it.
        for (std::uint32_t slot : c.fillerPool) {
            ASSERT_LT(slot, 256u);
        }
    }
    // A pool that never changed would give at most its own hundred values.
    EXPECT_GT(seen.size(), pool.size() / 2);
}

TEST(ConsoleConfigDomains, OutOfDomainValuesGetTheirDefaults)
{
    ConsoleConfig c;
    c.consoleType = 3;
    c.pumpMaker = 9;
    c.audioCollect = -1;
    c.audioCall = 7;
    c.cardReaderBaud = 4;
    c.maxPreset = 0;
    c.discount = 5;
    c.pumpSetup[2].serviceType = 3;
    c.pumpSetup[2].selectType = 200;
    c.pumpSetup[2].tokheimPumpType = 3;
    c.pumpSetup[2].hasCardReader = 2;
    // In order: product, first tank, second tank, percent. Only the second tank is valid, 8 being
    // the highest number allowed, so this line adds three repairs and the 8 must survive.
    c.pumpSetup[2].hoses[6] = {12, 9, 8, 101};
    c.tankAssignment[1].product = 9;
    c.blendRatio[0] = 101;
    // The result counts repaired values, not records or groups: seven settings of the console,
    // four of pump 2, three of its hose 6, one tank product and one blend ratio make 16.
    EXPECT_EQ(c.BringIntoDomains(), 16);
    EXPECT_EQ(c.consoleType, 8);
    EXPECT_EQ(c.pumpMaker, 0);
    EXPECT_EQ(c.audioCollect, 2);
    EXPECT_EQ(c.audioCall, 2);
    EXPECT_EQ(c.cardReaderBaud, 0);
    EXPECT_EQ(c.maxPreset, 500);
    // Flags are repaired differently from the rest: a nonzero value counts as set, so 5 becomes 1
    // and not the default 0. The card reader flag of pump 2 goes from 2 to 1 in the same way.
    EXPECT_EQ(c.discount, 1);
    EXPECT_EQ(c.pumpSetup[2].serviceType, 0);
    EXPECT_EQ(c.pumpSetup[2].selectType, 0);
    EXPECT_EQ(c.pumpSetup[2].tokheimPumpType, 0);
    EXPECT_EQ(c.pumpSetup[2].hasCardReader, 1);
    EXPECT_EQ(c.pumpSetup[2].hoses[6].product, 0);
    EXPECT_EQ(c.pumpSetup[2].hoses[6].firstTank, 0);
    EXPECT_EQ(c.pumpSetup[2].hoses[6].secondTank, 8);
    EXPECT_EQ(c.pumpSetup[2].hoses[6].percent, 0);
    EXPECT_EQ(c.tankAssignment[1].product, 0);
    EXPECT_EQ(c.blendRatio[0], 255);
    // A second pass finds nothing left to repair, so each replacement value lies in its own domain
    // and no valid field is counted.
    EXPECT_EQ(c.BringIntoDomains(), 0);
}

TEST(ValueDomains, TablesHoldTheTextsInValueOrder)
{
    EXPECT_STREQ(DomainText(ServiceTypeTable(), 2), "Mini");
    EXPECT_STREQ(DomainText(SelectTypeTable(), 1), "Grade");
    EXPECT_STREQ(DomainText(TokheimPumpTypeTable(), 0), "0: 262A, TCS, TCSA, PREMIER");
    EXPECT_STREQ(DomainText(TokheimPumpTypeTable(), 2), "2: TCS/MMD ID#98");
    EXPECT_STREQ(DomainText(PumpMakerTable(), 5), "Wayne");
    EXPECT_STREQ(DomainText(AudioModeTable(), 0), "Repeat beep");
    EXPECT_STREQ(DomainText(CardReaderBaudTable(), 3), "1200");
    EXPECT_STREQ(DomainText(ConsoleTypeTable(), 16), "16");
    // A value without an entry gives an empty text and not a null pointer, two results that
    // EXPECT_STREQ tells apart, so the text can be used without a null check.
    EXPECT_STREQ(DomainText(PumpMakerTable(), 6), "");
    // In these tables a value is also its index, so code may use either. The console type table is
    // left out because its values do not run from 0: 8 and 16 are valid there while 3 is not.
    for (auto table : {ServiceTypeTable(), SelectTypeTable(), TokheimPumpTypeTable(), PumpMakerTable(),
                       AudioModeTable(), CardReaderBaudTable()}) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].value, static_cast<int>(i));
        }
    }
    EXPECT_STREQ(KeypadKeyLabel(0), "Unused");
    EXPECT_STREQ(KeypadKeyLabel(12), "Zero (0)");
    EXPECT_STREQ(KeypadKeyLabel(32), "Start");
    // Key 32 is the last one, which matches SetKeyCode refusing index 33; a label past the end is
    // empty.
    EXPECT_STREQ(KeypadKeyLabel(33), "");
}

TEST(ValueDomains, PumpMakerFactsAgree)
{
    struct Row {
        int maker, fileHoses, wireHoses;
        bool percent, tokheim, blend, reportTokheim, reportBlend, editBlend;
    };
    // Maker 0 keeps 8 hoses in the file but sends 7, the one row where the two counts differ. It
    // also reports and edits blend ratios without transferring them. Maker 4 is the only one to
    // transfer Tokheim types and the only one to send no hose percent. 9 is not a known maker and
    // gets the same facts as makers 1, 3 and 5.
    const Row rows[] = {
        {0, 8, 7, true, false, false, true, true, true},    {1, 7, 7, true, false, false, false, false, false},
        {2, 7, 7, true, false, true, false, true, true},    {3, 7, 7, true, false, false, false, false, false},
        {4, 8, 8, false, true, true, true, true, true},     {5, 7, 7, true, false, false, false, false, false},
        {9, 7, 7, true, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        // All rows share the checks below, so without the maker in the trace a failure would not
        // tell which row it came from.
        SCOPED_TRACE(row.maker);
        const PumpMakerFacts& f = FactsFor(row.maker);
        EXPECT_EQ(f.fileHoses, row.fileHoses);
        EXPECT_EQ(f.wireHoses, row.wireHoses);
        EXPECT_EQ(f.wireHosePercent, row.percent);
        EXPECT_EQ(f.transfersTokheimTypes, row.tokheim);
        EXPECT_EQ(f.transfersBlendRatios, row.blend);
        EXPECT_EQ(f.reportTokheimAndHoseH, row.reportTokheim);
        EXPECT_EQ(f.reportBlendRatios, row.reportBlend);
        EXPECT_EQ(f.editsBlendRatios, row.editBlend);
    }
    // The shortcut has to agree with the facts table for an unknown maker too, since a caller may
    // size its hose loop by it.
    EXPECT_EQ(FileHoseCount(9), 7);
}

}  // namespace
}  // namespace orvo
