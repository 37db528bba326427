/*
 * Holds the settings of one console in memory: fills them with defaults, reads and changes single
 * entries under range checks, and replaces values outside their domain. Getters and setters return
 * 0 on success; another number tells which check failed first, and then nothing has been written.
 * Construction goes through ResetAll, which calls the smaller resets. The default passwords are
 * shared by all objects of the process and guarded by a mutex. Several setters check only the
 * index, and BringIntoDomains deals with the values later.
 */
#include "model/console_config.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace orvo {

namespace {

// The passwords that ResetConsoleSetup copies into an object. The lock guards both strings, so
// that a reader gets two that belong together.
struct DefaultPasswords {
    std::mutex lock;
    std::string manager = kFactoryPassword;
    std::string attendant = kFactoryPassword;
};

// The static is built at the first call, once even if several threads arrive together. The strings
// may be touched only with the lock held.
DefaultPasswords& Defaults()
{
    static DefaultPasswords defaults;
    return defaults;
}

// Wants exactly kPasswordWidth characters from 0 to 9; an empty or shorter text fails, and so does
// one with a blank or a sign.
bool IsDigits(std::string_view text)
{
    if (text.size() != static_cast<std::size_t>(kPasswordWidth)) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Only widens the index and checks nothing, so the caller has to compare it with the size of the
// array first.
std::size_t At(std::uint16_t index) { return static_cast<std::size_t>(index); }

// 0 or 1 for a flag byte; counts the change.
void NormalizeFlag(std::uint8_t& flag, int& replaced)
{
    // Any value above 1 counts as set: 7 becomes 1, not 0.
    if (flag > 1) {
        flag = 1;
        ++replaced;
    }
}

// The caller works out valid from the old value before the call. The fallback has a type of its
// own, so that a plain int such as 0 can be given for a byte field.
template <typename T, typename U>
void Replace(T& field, bool valid, U fallback, int& replaced)
{
    if (!valid) {
        field = static_cast<T>(fallback);
        ++replaced;
    }
}

}  // namespace

// Changes the defaults for later resets. An object that already exists keeps its passwords until
// ResetConsoleSetup or ResetAll runs on it.
int SetDefaultPasswords(std::string_view manager, std::string_view attendant)
{
    // Both are checked before either is stored, so one bad password leaves the old pair in place.
    // No lock is needed yet, as only the arguments are read.
    if (!IsDigits(manager) || !IsDigits(attendant)) {
        return 1;
    }
    DefaultPasswords& defaults = Defaults();
    const std::lock_guard<std::mutex> guard(defaults.lock);
    defaults.manager = manager;
    defaults.attendant = attendant;
    return 0;
}

// A new object equals a freshly reset one, with the current date and the default passwords.
ConsoleConfig::ConsoleConfig() { ResetAll(); }

// Hands out views, which own nothing: a caller that needs the text after the product changes or
// the object is gone has to copy it.
int ConsoleConfig::GetProduct(std::uint16_t index, std::string_view& code, std::string_view& name) const
{
    if (index >= kProductCount) {
        return 1;
    }
    code = FieldText(productCode[At(index)]);
    name = FieldText(productName[At(index)]);
    return 0;
}

int ConsoleConfig::SetProduct(std::uint16_t index, const char* code, const char* name)
{
    if (index >= kProductCount) {
        return 1;
    }
    // Both pointers are tested before the first store; otherwise a null name would leave the new
    // code beside the old name.
    if (code == nullptr || name == nullptr) {
        return 2;
    }
    StoreFixedText<kProductCodeWidth>(productCode[At(index)], code);
    StoreFixedText<kProductNameWidth>(productName[At(index)], name);
    return 0;
}

int ConsoleConfig::GetGradeLabel(std::uint16_t index, std::string_view& label) const
{
    if (index >= kProductCount) {
        return 1;
    }
    label = FieldText(gradeLabel[At(index)]);
    return 0;
}

int ConsoleConfig::GetTank(std::uint16_t index, int& product, std::uint32_t& volume) const
{
    if (index >= kTankCount) {
        return 1;
    }
    product = tankAssignment[At(index)].product;
    volume = tankAssignment[At(index)].volume;
    return 0;
}

// Checks the index only. A product number above kProductCount is stored as it is, and
// BringIntoDomains sets it to 0. The volume counts thousandths: 1500 is shown as 1.500.
int ConsoleConfig::SetTank(std::uint16_t index, std::uint8_t product, std::uint32_t volume)
{
    if (index >= kTankCount) {
        return 1;
    }
    tankAssignment[At(index)] = {product, volume};
    return 0;
}

int ConsoleConfig::GetPrices(std::uint16_t index, std::uint16_t& selfPrice, std::uint16_t& miniPrice,
                             std::uint16_t& fullPrice) const
{
    if (index >= kProductCount) {
        return 1;
    }
    const PriceAssignment& prices = priceAssignment[At(index)];
    selfPrice = prices.selfPrice;
    miniPrice = prices.miniPrice;
    fullPrice = prices.fullPrice;
    return 0;
}

// The prices are whole thousandths, which DisplayValue shows with three decimals: 1999 is 1.999,
// and the largest 16-bit price is 65.535.
int ConsoleConfig::SetPrices(std::uint16_t index, std::uint16_t selfPrice, std::uint16_t miniPrice,
                             std::uint16_t fullPrice)
{
    if (index >= kProductCount) {
        return 1;
    }
    priceAssignment[At(index)] = {selfPrice, miniPrice, fullPrice};
    return 0;
}

// The index is 0-based: pump 0 is the one that the comparison texts call Pump 1.
int ConsoleConfig::GetServiceType(std::uint16_t pump, int& value) const
{
    if (pump >= kPumpCount) {
        return 1;
    }
    value = pumpSetup[At(pump)].serviceType;
    return 0;
}

int ConsoleConfig::GetSelectType(std::uint16_t pump, int& value) const
{
    if (pump >= kPumpCount) {
        return 1;
    }
    value = pumpSetup[At(pump)].selectType;
    return 0;
}

int ConsoleConfig::GetTokheimPumpType(std::uint16_t pump, int& value) const
{
    if (pump >= kPumpCount) {
        return 1;
    }
    value = pumpSetup[At(pump)].tokheimPumpType;
    return 0;
}

int ConsoleConfig::GetCardReader(std::uint16_t pump, std::uint8_t& flag) const
{
    if (pump >= kPumpCount) {
        return 1;
    }
    flag = pumpSetup[At(pump)].hasCardReader;
    return 0;
}

// Stores the byte without looking at its domain, as do the three setters after it;
// BringIntoDomains replaces what does not fit.
int ConsoleConfig::SetServiceType(std::uint16_t pump, std::uint8_t value)
{
    if (pump >= kPumpCount) {
        return 1;
    }
    pumpSetup[At(pump)].serviceType = value;
    return 0;
}

int ConsoleConfig::SetSelectType(std::uint16_t pump, std::uint8_t value)
{
    if (pump >= kPumpCount) {
        return 1;
    }
    pumpSetup[At(pump)].selectType = value;
    return 0;
}

int ConsoleConfig::SetTokheimPumpType(std::uint16_t pump, std::uint8_t value)
{
    if (pump >= kPumpCount) {
        return 1;
    }
    pumpSetup[At(pump)].tokheimPumpType = value;
    return 0;
}

int ConsoleConfig::SetCardReader(std::uint16_t pump, std::uint8_t flag)
{
    if (pump >= kPumpCount) {
        return 1;
    }
    pumpSetup[At(pump)].hasCardReader = flag;
    return 0;
}

// The pump is looked at first, so two bad indexes give 1 and not 2. In both cases the outputs keep
// the values they had.
int ConsoleConfig::GetHose(std::uint16_t pump, std::uint16_t hose, int& product, int& firstTank, int& secondTank,
                           std::uint8_t& percent) const
{
    if (pump >= kPumpCount) {
        return 1;
    }
    if (hose >= kHoseCount) {
        return 2;
    }
    const HoseSetup& entry = pumpSetup[At(pump)].hoses[At(hose)];
    product = entry.product;
    firstTank = entry.firstTank;
    secondTank = entry.secondTank;
    percent = entry.percent;
    return 0;
}

// Stores the four values together once the checks have passed, so a refused call leaves the hose
// as it was. The percent runs from 0 to 100: 100 is taken, 101 gives 3. Product and tank numbers
// are not checked here.
int ConsoleConfig::SetHose(std::uint16_t pump, std::uint16_t hose, std::uint8_t product, std::uint8_t firstTank,
                           std::uint8_t secondTank, std::uint8_t percent)
{
    if (pump >= kPumpCount) {
        return 1;
    }
    if (hose >= kHoseCount) {
        return 2;
    }
    if (percent > 100) {
        return 3;
    }
    pumpSetup[At(pump)].hoses[At(hose)] = {product, firstTank, secondTank, percent};
    return 0;
}

int ConsoleConfig::GetReceiptLine(std::uint16_t index, std::string_view& line) const
{
    if (index >= kReceiptLineCount) {
        return 1;
    }
    line = FieldText(receiptLine[At(index)]);
    return 0;
}

// A null text gives 2 and keeps the old line. To blank a line, pass an empty text, as
// BlankReceiptHeader does.
int ConsoleConfig::SetReceiptLine(std::uint16_t index, const char* text)
{
    if (index >= kReceiptLineCount) {
        return 1;
    }
    if (text == nullptr) {
        return 2;
    }
    StoreFixedText<kReceiptLineWidth>(receiptLine[At(index)], text);
    return 0;
}

int ConsoleConfig::GetKeyCode(std::uint16_t index, std::uint8_t& code) const
{
    if (index >= kKeyCodeCount) {
        return 1;
    }
    code = keyCodes[At(index)];
    return 0;
}

// Takes any byte as the code, and BringIntoDomains leaves key codes alone too.
int ConsoleConfig::SetKeyCode(std::uint16_t index, std::uint8_t code)
{
    if (index >= kKeyCodeCount) {
        return 1;
    }
    keyCodes[At(index)] = code;
    return 0;
}

int ConsoleConfig::GetBlendRatio(std::uint16_t index, std::uint8_t& ratio) const
{
    if (index >= kProductCount) {
        return 1;
    }
    ratio = blendRatio[At(index)];
    return 0;
}

int ConsoleConfig::SetBlendRatio(std::uint16_t index, std::uint8_t ratio)
{
    if (index >= kProductCount) {
        return 1;
    }
    // The marker for an unused ratio is let through beside 0 to 100, so that a ratio can be set
    // back to unused.
    if (ratio != kBlendRatioNotUsed && ratio > 100) {
        return 2;
    }
    blendRatio[At(index)] = ratio;
    return 0;
}

// Changes the password of this object only. The shared defaults stay, and a later
// ResetConsoleSetup puts them back in its place.
int ConsoleConfig::SetManagerPassword(std::string_view digits)
{
    if (!IsDigits(digits)) {
        return 1;
    }
    StoreFixedText<kPasswordWidth>(managerPassword, digits);
    return 0;
}

int ConsoleConfig::SetAttendantPassword(std::string_view digits)
{
    if (!IsDigits(digits)) {
        return 1;
    }
    StoreFixedText<kPasswordWidth>(attendantPassword, digits);
    return 0;
}

int ConsoleConfig::GetDate(std::uint16_t& monthOut, std::uint16_t& dayOut, std::uint16_t& yearOut) const
{
    monthOut = month;
    dayOut = day;
    yearOut = year;
    return 0;
}

// Month, day and year are checked in this order, each with a code of its own, and stored only when
// all three pass. The year has two digits, 0 to 99.
int ConsoleConfig::SetDate(std::uint16_t monthIn, std::uint16_t dayIn, std::uint16_t yearIn)
{
    if (monthIn == 0 || monthIn > 12) {
        return 1;
    }
    if (dayIn == 0 || dayIn > 31) {
        return 2;
    }
    if (yearIn > 99) {
        return 3;
    }
    month = monthIn;
    day = dayIn;
    year = yearIn;
    return 0;
}

int ConsoleConfig::GetTime(std::uint16_t& hourOut, std::uint16_t& minuteOut, std::uint16_t& secondOut,
                           std::uint8_t& twelveHourOut, std::uint8_t& pmOut) const
{
    hourOut = hour;
    minuteOut = minute;
    secondOut = second;
    twelveHourOut = twelveHour;
    pmOut = pm;
    return 0;
}

int ConsoleConfig::SetTime(std::uint16_t hourIn, std::uint16_t minuteIn, std::uint16_t secondIn,
                           std::uint8_t twelveHourIn, std::uint8_t pmIn)
{
    if (hourIn > 23) {
        return 1;
    }
    if (minuteIn > 59) {
        return 2;
    }
    if (secondIn > 59) {
        return 3;
    }
    // On a 12-hour clock the hour runs from 1 to 12, so 0 and 13 give 4 there, while both are
    // accepted with twelveHourIn 0.
    if (twelveHourIn != 0 && (hourIn == 0 || hourIn > 12)) {
        return 4;
    }
    hour = hourIn;
    minute = minuteIn;
    second = secondIn;
    twelveHour = twelveHourIn;
    // A 24-hour time has no pm mark, so a flag passed along with it is dropped: hour 15 with pmIn
    // 1 is stored with pm 0.
    pm = twelveHourIn != 0 ? pmIn : std::uint8_t{0};
    return 0;
}

int ConsoleConfig::SetMaxPreset(std::int64_t value)
{
    // Keeps the low 16 bits: 500 stays 500, 66036 also gives 500, and 65536 leaves 0, which is
    // refused. Going through uint64_t gives negative input a defined result as well: -1 becomes
    // 65535. What is stored thus lies in 1 to 65535, the range that BringIntoDomains accepts.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
    if (low == 0) {
        return 1;
    }
    maxPreset = low;
    return 0;
}

// The byte is stored as given, here and in SetAutoAuthorize; BringIntoDomains turns anything above
// 1 into 1.
int ConsoleConfig::SetForcePaymentSelection(std::uint8_t flag)
{
    forcePaymentSelection = flag;
    return 0;
}

int ConsoleConfig::SetAutoAuthorize(std::uint8_t flag)
{
    autoAuthorize = flag;
    return 0;
}

// Takes the byte from a random slot of the pool and puts a new one in its place, so a call uses up
// two numbers of m_random and changes the object.
std::uint8_t ConsoleConfig::NextFillerByte()
{
    const auto slot = static_cast<std::size_t>(m_random() % kFillerPoolSize);
    // Has to be read before the slot is refilled. The pool is filled with values from 0 to 255, so
    // the cast loses nothing.
    const auto value = static_cast<std::uint8_t>(fillerPool[slot]);
    fillerPool[slot] = static_cast<std::uint32_t>(m_random() % 256u);
    return value;
}

// Goes further than the single resets together: it also draws a new filler pool, clears the serial
// number and firmware version, and sets date and time.
void ConsoleConfig::ResetAll()
{
    // The generator has to be seeded before the loop below, which fills the pool from it.
    m_random.seed(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    for (std::uint32_t& slot : fillerPool) {
        slot = static_cast<std::uint32_t>(m_random() % 256u);
    }
    ResetProductList();
    ResetGradeLabels();
    ClearTanks();
    ClearPrices();
    BlankReceiptHeader();
    // Resets the hoses, types and card reader flag of every pump in one go, so the single Clear
    // methods for pumps are not called here.
    pumpSetup.fill(PumpSetup{});
    serialNumber.fill('\0');
    firmwareVersion.fill('\0');
    ResetConsoleSetup();

    // The date stays 0 if the clock cannot be read. SetDate refuses a month or day of 0, so this
    // cannot be mistaken for a date that was set.
    month = day = year = 0;
    const std::time_t now = std::time(nullptr);
    // gmtime_r fills this local struct instead of a buffer shared with other threads. The date is
    // in UTC, so near midnight it can differ from the local one.
    std::tm utc{};
    if (now != static_cast<std::time_t>(-1) && gmtime_r(&now, &utc) != nullptr) {
        month = static_cast<std::uint16_t>(utc.tm_mon + 1);
        day = static_cast<std::uint16_t>(utc.tm_mday);
        // tm_year counts from 1900: 2024 arrives as 124 and is stored as 24, 1999 arrives as 99
        // and stays 99.
        const int sinceCentury = utc.tm_year >= 100 ? utc.tm_year - 100 : utc.tm_year;
        year = static_cast<std::uint16_t>(sinceCentury);
    }
    hour = minute = second = 0;
    twelveHour = pm = 0;
    ClearKeyCodes();
    ResetBlendRatios();
}

// Also puts both passwords back to the defaults. The values 8 and 500 stand in BringIntoDomains
// too, as replacements, so a new default has to be entered in both places.
void ConsoleConfig::ResetConsoleSetup()
{
    consoleType = 8;
    pumpMaker = static_cast<std::int32_t>(PumpMaker::kNone);
    audioCollect = static_cast<std::int32_t>(AudioMode::kOff);
    audioCall = static_cast<std::int32_t>(AudioMode::kOff);
    autoPrint = prepayOnly = stackedSales = discount = 0;
    forcePaymentSelection = autoAuthorize = debitSales = useKestrelPrinter = 0;
    maxPreset = 500;
    {
        // The surrounding block releases the lock right after the copies. Both passwords are read
        // under one lock, so they come from the same SetDefaultPasswords call.
        DefaultPasswords& defaults = Defaults();
        const std::lock_guard<std::mutex> guard(defaults.lock);
        StoreFixedText<kPasswordWidth>(managerPassword, defaults.manager);
        StoreFixedText<kPasswordWidth>(attendantPassword, defaults.attendant);
    }
    cardReaderBaud = static_cast<std::int32_t>(CardReaderBaud::kBaud9600);
}

// The texts count from 1 with leading zeros: index 0 becomes P001 and Fuel Product 01.
void ConsoleConfig::ResetProductList()
{
    for (int i = 0; i < kProductCount; ++i) {
        char code[16];
        char name[32];
        std::snprintf(code, sizeof code, "P%03d", i + 1);
        std::snprintf(name, sizeof name, "Fuel Product %02d", i + 1);
        StoreFixedText<kProductCodeWidth>(productCode[static_cast<std::size_t>(i)], code);
        StoreFixedText<kProductNameWidth>(productName[static_cast<std::size_t>(i)], name);
    }
}

// Index 0 becomes Grade 01. The labels are stored apart from the product names, so
// ResetProductList leaves them alone.
void ConsoleConfig::ResetGradeLabels()
{
    for (int i = 0; i < kProductCount; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "Grade %02d", i + 1);
        StoreFixedText<kGradeLabelWidth>(gradeLabel[static_cast<std::size_t>(i)], label);
    }
}

void ConsoleConfig::BlankReceiptHeader()
{
    for (auto& line : receiptLine) {
        StoreFixedText<kReceiptLineWidth>(line, "");
    }
}

void ConsoleConfig::ClearTanks() { tankAssignment.fill(TankAssignment{}); }
void ConsoleConfig::ClearPrices() { priceAssignment.fill(PriceAssignment{}); }

// Clears only the hoses inside each pump. Filling pumpSetup as a whole, as ResetAll does, would
// lose the types and the card reader flag too.
void ConsoleConfig::ClearHoses()
{
    for (PumpSetup& pump : pumpSetup) {
        pump.hoses.fill(HoseSetup{});
    }
}

// This and the three methods below each clear one byte in every pump, so one setting can be reset
// while the others stay.
void ConsoleConfig::ClearServiceTypes()
{
    for (PumpSetup& pump : pumpSetup) {
        pump.serviceType = 0;
    }
}

void ConsoleConfig::ClearSelectTypes()
{
    for (PumpSetup& pump : pumpSetup) {
        pump.selectType = 0;
    }
}

void ConsoleConfig::ClearTokheimPumpTypes()
{
    for (PumpSetup& pump : pumpSetup) {
        pump.tokheimPumpType = 0;
    }
}

void ConsoleConfig::ClearCardReaderFlags()
{
    for (PumpSetup& pump : pumpSetup) {
        pump.hasCardReader = 0;
    }
}

void ConsoleConfig::ClearKeyCodes() { keyCodes.fill(0); }
// Filled with the marker and not with 0, because SetBlendRatio takes 0 as a ratio.
void ConsoleConfig::ResetBlendRatios() { blendRatio.fill(kBlendRatioNotUsed); }

// Returns how many values were replaced; 0 means that nothing changed. Texts, prices, tank
// volumes, key codes, date and time are not looked at.
int ConsoleConfig::BringIntoDomains()
{
    int replaced = 0;
    Replace(consoleType, InDomain(ConsoleTypeTable(), consoleType), 8, replaced);
    Replace(pumpMaker, InDomain(PumpMakerTable(), pumpMaker), 0, replaced);
    Replace(audioCollect, InDomain(AudioModeTable(), audioCollect), 2, replaced);
    Replace(audioCall, InDomain(AudioModeTable(), audioCall), 2, replaced);
    Replace(cardReaderBaud, InDomain(CardReaderBaudTable(), cardReaderBaud), 0, replaced);
    Replace(maxPreset, maxPreset >= 1 && maxPreset <= 65535, 500, replaced);
    // The list holds pointers, so the loop changes the members themselves and not copies of them.
    for (std::uint8_t* flag : {&autoPrint, &prepayOnly, &stackedSales, &discount, &forcePaymentSelection,
                               &autoAuthorize, &debitSales, &useKestrelPrinter}) {
        NormalizeFlag(*flag, replaced);
    }
    // 0 stands for no assignment and the numbers count from 1, so kProductCount itself is still
    // valid here, unlike with the 0-based indexes of the getters and setters.
    const auto isReference = [](std::uint8_t value) { return value <= kProductCount; };
    for (PumpSetup& pump : pumpSetup) {
        Replace(pump.serviceType, InDomain(ServiceTypeTable(), pump.serviceType), 0, replaced);
        Replace(pump.selectType, InDomain(SelectTypeTable(), pump.selectType), 0, replaced);
        Replace(pump.tokheimPumpType, InDomain(TokheimPumpTypeTable(), pump.tokheimPumpType), 0, replaced);
        NormalizeFlag(pump.hasCardReader, replaced);
        // Each field of a hose is judged alone: a percent of 120 becomes 0 while a valid product
        // and valid tanks stay, and the count goes up by one.
        for (HoseSetup& hose : pump.hoses) {
            Replace(hose.product, isReference(hose.product), 0, replaced);
            Replace(hose.firstTank, isReference(hose.firstTank), 0, replaced);
            Replace(hose.secondTank, isReference(hose.secondTank), 0, replaced);
            Replace(hose.percent, hose.percent <= 100, 0, replaced);
        }
    }
    for (TankAssignment& tank : tankAssignment) {
        Replace(tank.product, isReference(tank.product), 0, replaced);
    }
    for (std::uint8_t& ratio : blendRatio) {
        // The fallback is the marker, so a ratio out of range turns into an unused one and not
        // into a ratio of 0.
        Replace(ratio, ratio == kBlendRatioNotUsed || ratio <= 100, kBlendRatioNotUsed, replaced);
    }
    return replaced;
}

}  // namespace orvo
