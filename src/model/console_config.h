#pragma once
// One console's configuration: a flat value type of fixed-size fields with validating
// accessors. Accessors take 0-based indexes, return 0 on success or 1, 2, 3, 4 naming the
// refused argument, and store nothing on refusal. They show no messages. Texts are
// Windows-1252 bytes kept at their fixed width, blank padded, NUL terminated.

#include "model/value_domains.h"

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

namespace orvo {

inline constexpr int kProductCount = 8;
inline constexpr int kTankCount = 8;
inline constexpr int kPumpCount = 16;
inline constexpr int kHoseCount = 8;
inline constexpr int kReceiptLineCount = 4;
inline constexpr int kFillerPoolSize = 100;

inline constexpr int kProductCodeWidth = 4;
inline constexpr int kProductNameWidth = 16;
inline constexpr int kGradeLabelWidth = 16;
inline constexpr int kReceiptLineWidth = 20;
inline constexpr int kPasswordWidth = 4;
inline constexpr int kSerialNumberWidth = 15;
inline constexpr int kFirmwareVersionWidth = 10;

inline constexpr std::uint8_t kBlendRatioNotUsed = 255;

// TankAssignment entry of one tank.
struct TankAssignment {
    std::uint8_t product = 0;  // 0 unassigned, else product 1..8
    std::uint32_t volume = 0;  // thousandths of the volume unit
    bool operator==(const TankAssignment&) const = default;
};

// PriceAssignment entry of one product, thousandths of the currency unit.
struct PriceAssignment {
    std::uint16_t selfPrice = 0;
    std::uint16_t miniPrice = 0;
    std::uint16_t fullPrice = 0;
    bool operator==(const PriceAssignment&) const = default;
};

// HoseSetup entry of one hose A..H.
struct HoseSetup {
    std::uint8_t product = 0;     // 0 unassigned, else 1..8
    std::uint8_t firstTank = 0;   // 0 unassigned, else 1..8
    std::uint8_t secondTank = 0;  // 0 unassigned, else 1..8
    std::uint8_t percent = 0;     // 0..100
    bool operator==(const HoseSetup&) const = default;
};

// PumpSetup entry of one pump 1..16.
struct PumpSetup {
    std::uint8_t serviceType = 0;      // ServiceType
    std::uint8_t selectType = 0;       // SelectType
    std::uint8_t tokheimPumpType = 0;  // TokheimPumpType
    std::uint8_t hasCardReader = 0;    // flag
    std::array<HoseSetup, kHoseCount> hoses{};
    bool operator==(const PumpSetup&) const = default;
};

template <int Width>
using FixedText = std::array<char, static_cast<std::size_t>(Width) + 1>;

class ConsoleConfig {
public:
    ConsoleConfig();  // at its defaults (ResetAll)

    // --- fields, in declaration order -------------------------------------------------
    std::array<std::uint32_t, kFillerPoolSize> fillerPool{};

    // ProductList
    std::array<FixedText<kProductCodeWidth>, kProductCount> productCode{};
    std::array<FixedText<kProductNameWidth>, kProductCount> productName{};

    // BlendRatios: blendRatio of products 1..8, 0..100 or 255 (not used)
    std::array<std::uint8_t, kProductCount> blendRatio{};

    // GradeLabels, fixed after construction
    std::array<FixedText<kGradeLabelWidth>, kProductCount> gradeLabel{};

    std::array<TankAssignment, kTankCount> tankAssignment{};
    std::array<PriceAssignment, kProductCount> priceAssignment{};
    std::array<PumpSetup, kPumpCount> pumpSetup{};

    // ReceiptHeader
    std::array<FixedText<kReceiptLineWidth>, kReceiptLineCount> receiptLine{};

    // Passwords
    FixedText<kPasswordWidth> managerPassword{};
    FixedText<kPasswordWidth> attendantPassword{};

    // Identification: the console's bytes unchanged
    std::array<char, kSerialNumberWidth + 1> serialNumber{};
    std::array<char, kFirmwareVersionWidth + 1> firmwareVersion{};

    // ConsoleSetup
    std::int32_t consoleType = 8;   // 8 or 16
    std::int32_t pumpMaker = 0;     // PumpMaker
    std::int32_t audioCollect = 2;  // AudioMode
    std::int32_t audioCall = 2;     // AudioMode
    std::uint8_t autoPrint = 0;
    std::uint8_t prepayOnly = 0;
    std::uint8_t stackedSales = 0;
    std::uint8_t discount = 0;
    std::uint8_t forcePaymentSelection = 0;
    std::uint8_t autoAuthorize = 0;
    std::uint8_t debitSales = 0;
    std::uint8_t useKestrelPrinter = 0;
    std::int32_t maxPreset = 500;     // 1..65535 whole currency units
    std::int32_t cardReaderBaud = 0;  // CardReaderBaud

    // ConsoleDate
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;  // 0..99 for 2000..2099

    // ConsoleTime
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint8_t twelveHour = 0;
    std::uint8_t pm = 0;

    // KeypadSetup
    std::array<std::uint8_t, kKeyCodeCount> keyCodes{};

    // --- accessors ----------------------------------------------------------------------
    int GetProduct(std::uint16_t index, std::string_view& code, std::string_view& name) const;
    // Code padded or cut to 4, name to 16. 2: code or name is null.
    int SetProduct(std::uint16_t index, const char* code, const char* name);
    int GetGradeLabel(std::uint16_t index, std::string_view& label) const;

    int GetTank(std::uint16_t index, int& product, std::uint32_t& volume) const;
    int SetTank(std::uint16_t index, std::uint8_t product, std::uint32_t volume);

    int GetPrices(std::uint16_t index, std::uint16_t& selfPrice, std::uint16_t& miniPrice,
                  std::uint16_t& fullPrice) const;
    int SetPrices(std::uint16_t index, std::uint16_t selfPrice, std::uint16_t miniPrice, std::uint16_t fullPrice);

    int GetServiceType(std::uint16_t pump, int& value) const;
    int GetSelectType(std::uint16_t pump, int& value) const;
    int GetTokheimPumpType(std::uint16_t pump, int& value) const;
    int GetCardReader(std::uint16_t pump, std::uint8_t& flag) const;
    int SetServiceType(std::uint16_t pump, std::uint8_t value);
    int SetSelectType(std::uint16_t pump, std::uint8_t value);
    int SetTokheimPumpType(std::uint16_t pump, std::uint8_t value);
    int SetCardReader(std::uint16_t pump, std::uint8_t flag);

    // 1: pump > 15; 2: hose > 7
    int GetHose(std::uint16_t pump, std::uint16_t hose, int& product, int& firstTank, int& secondTank,
                std::uint8_t& percent) const;
    // 1: pump > 15; 2: hose > 7; 3: percent > 100
    int SetHose(std::uint16_t pump, std::uint16_t hose, std::uint8_t product, std::uint8_t firstTank,
                std::uint8_t secondTank, std::uint8_t percent);

    int GetReceiptLine(std::uint16_t index, std::string_view& line) const;
    // Padded or cut to 20. 2: text is null.
    int SetReceiptLine(std::uint16_t index, const char* text);

    // Callers keep the index within 0..32; an index beyond gives 1 and touches nothing.
    int GetKeyCode(std::uint16_t index, std::uint8_t& code) const;
    int SetKeyCode(std::uint16_t index, std::uint8_t code);

    int GetBlendRatio(std::uint16_t index, std::uint8_t& ratio) const;
    // 2: neither 255 nor within 0..100
    int SetBlendRatio(std::uint16_t index, std::uint8_t ratio);

    // 1: not exactly four characters '0'..'9'
    int SetManagerPassword(std::string_view digits);
    int SetAttendantPassword(std::string_view digits);

    int GetDate(std::uint16_t& monthOut, std::uint16_t& dayOut, std::uint16_t& yearOut) const;
    // 1: month 0 or > 12; 2: day 0 or > 31; 3: year > 99
    int SetDate(std::uint16_t monthIn, std::uint16_t dayIn, std::uint16_t yearIn);
    int GetTime(std::uint16_t& hourOut, std::uint16_t& minuteOut, std::uint16_t& secondOut,
                std::uint8_t& twelveHourOut, std::uint8_t& pmOut) const;
    // 1: hour > 23; 2: minute > 59; 3: second > 59; 4: twelveHour and hour 0 or > 12.
    // pm is kept only with twelveHour.
    int SetTime(std::uint16_t hourIn, std::uint16_t minuteIn, std::uint16_t secondIn, std::uint8_t twelveHourIn,
                std::uint8_t pmIn);

    // 1: low 16 bits zero; otherwise stores the low 16 bits.
    int SetMaxPreset(std::int64_t value);
    int SetForcePaymentSelection(std::uint8_t flag);
    int SetAutoAuthorize(std::uint8_t flag);

    // A random byte for the filler bytes of the password commands.
    std::uint8_t NextFillerByte();

    // --- resets -------------------------------------------------------------------------
    void ResetAll();
    void ResetConsoleSetup();  // console setup and both default passwords
    void ResetProductList();
    void ResetGradeLabels();
    void BlankReceiptHeader();
    void ClearTanks();
    void ClearPrices();
    void ClearHoses();
    void ClearServiceTypes();
    void ClearSelectTypes();
    void ClearTokheimPumpTypes();
    void ClearCardReaderFlags();
    void ClearKeyCodes();
    void ResetBlendRatios();  // all 255

    // Replaces every value outside its domain by its default (references by 0 = unassigned),
    // so no table is ever indexed with it. Returns how many values were replaced.
    int BringIntoDomains();

private:
    std::minstd_rand m_random;
};

// The passwords every record starts with (ResetConsoleSetup). They come from the program
// settings, so no password is fixed in the program; "8642" until the settings say otherwise.
// 1: either is not exactly four digits; nothing changes then.
inline constexpr const char* kFactoryPassword = "8642";
int SetDefaultPasswords(std::string_view manager, std::string_view attendant);

// Copies text into a fixed-width field: padded with blanks or cut, NUL after it.
template <int Width>
void StoreFixedText(FixedText<Width>& field, std::string_view text)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(Width); ++i) {
        field[i] = i < text.size() ? text[i] : ' ';
    }
    field[static_cast<std::size_t>(Width)] = '\0';
}

// The text of a fixed-width field (up to its first NUL).
template <std::size_t N>
std::string_view FieldText(const std::array<char, N>& field)
{
    std::size_t length = 0;
    while (length < N && field[length] != '\0') {
        ++length;
    }
    return std::string_view(field.data(), length);
}

}  // namespace orvo
