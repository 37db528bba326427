/*
 * Turns a document into the line-based text of a system file and back. Writing runs through one
 * Writer, each section function appending its lines in a fixed order; reading runs one LineReader
 * once over the bytes, its section functions taking lines in that same order, so the two halves
 * have to change together. A value is known by its position alone, and a lone "^" closes records
 * and sections alike. Each configuration section is reset before its header is looked for, which
 * leaves defaults where a file is damaged. The domain check comes last, over everything read.
 */
#include "model/system_file.h"

#include "model/orvo_configure_doc.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

namespace orvo {

namespace {

// Nothing in this mark tells which level it ends, so the reader depends on being at the right
// depth when it meets one.
constexpr std::string_view kEnd = "^";
constexpr std::string_view kGeneral = "[GENERAL]";
constexpr std::string_view kLocation = "[LOCATION]";
constexpr std::string_view kConsoleSetup = "[CONSOLE SETUP]";
constexpr std::string_view kPumpSetup = "[PUMP SETUP]";
constexpr std::string_view kHoseSetup = "[HOSE SETUP]";
// Written between a pump's first values and its hoses. ReadPump counts this line by position
// without comparing its text, as ReadGeneral does with [LOCATION].
constexpr std::string_view kHosesFollow = "!";
constexpr std::string_view kReceiptHeader = "[RECEIPT HEADER]";
constexpr std::string_view kProductList = "[PRODUCT LIST]";
constexpr std::string_view kTankAssignment = "[TANK ASSIGNMENT]";
constexpr std::string_view kPriceAssignment = "[PRICE ASSIGNMENT]";
constexpr std::string_view kKeypadSetup = "[KEYPAD SETUP]";
constexpr std::string_view kBlendRatios = "[TOKHEIM BLEND RATIOS]";

// ---------------------------------------------------------------- writing

class Writer {
public:
    // Text goes out unchanged, so a CR LF inside it makes further lines in the file; the location
    // relies on this.
    void Line(std::string_view text)
    {
        m_out.append(text);
        m_out.append("\r\n");
    }
    void Unsigned(unsigned long value) { Line(std::to_string(value)); }
    // Keeps the low 16 bits as an unsigned number: -1 goes out as 65535.
    void Short(long long value) { Unsigned(static_cast<std::uint16_t>(value)); }  // "%hu"
    void Signed(int value) { Line(std::to_string(value)); }                       // "%d"
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

// The line order is the position count of ReadGeneral: name 0, [LOCATION] 1, and after the
// location's own "^" telephone 2, direct connection 3, last sync 4, needs sync 5, keypad setup 6.
void WriteGeneral(Writer& w, const COrvoConfigureDoc& doc)
{
    w.Line(kGeneral);
    w.Line(doc.m_strSystemName);
    w.Line(kLocation);
    // Its CR LF breaks make the lines. A first line that reads as the section's end (a file's
    // " ^", its blank dropped by the reader) goes out with its blank again, so it reads back.
    const std::string& location = doc.m_strLocation;
    const bool endLike = location == kEnd || location.rfind(std::string(kEnd) + "\r\n", 0) == 0;
    w.Line(endLike ? " " + location : location);
    w.Line(kEnd);
    w.Line(doc.m_strTelephone);
    w.Signed(doc.m_bDirectConnection);
    w.Line(doc.m_strLastSync);
    w.Short(doc.m_bNeedsSync);
    w.Signed(doc.m_bKeypadSetup);
    w.Line(kEnd);
}

// Four numbers, eight flags, maxPreset and cardReaderBaud make up positions 0 to 13 of
// ReadConsoleSetup. A value inserted before the end would move all later ones to other fields when
// existing files are read.
void WriteConsoleSetup(Writer& w, const ConsoleConfig& c)
{
    w.Line(kConsoleSetup);
    for (long long value : {static_cast<long long>(c.consoleType), static_cast<long long>(c.pumpMaker),
                            static_cast<long long>(c.audioCollect), static_cast<long long>(c.audioCall)}) {
        w.Short(value);
    }
    for (std::uint8_t flag : {c.autoPrint, c.prepayOnly, c.stackedSales, c.discount, c.forcePaymentSelection,
                              c.autoAuthorize, c.debitSales, c.useKestrelPrinter}) {
        w.Short(flag);
    }
    w.Short(c.maxPreset);
    w.Short(c.cardReaderBaud);
    w.Line(kEnd);
}

void WritePumps(Writer& w, const ConsoleConfig& c)
{
    // The number of hose records depends on the pump maker and is not stored with the pump; the
    // reader gets it from FileHoseCount with the maker it has read.
    const int hoses = FileHoseCount(c.pumpMaker);
    for (int p = 0; p < kPumpCount; ++p) {
        const PumpSetup& pump = c.pumpSetup[static_cast<std::size_t>(p)];
        w.Line(kPumpSetup);
        w.Short(p);
        w.Short(pump.serviceType);
        w.Short(pump.selectType);
        w.Short(pump.hasCardReader);
        w.Line(kHosesFollow);
        for (int h = 0; h < hoses; ++h) {
            const HoseSetup& hose = pump.hoses[static_cast<std::size_t>(h)];
            w.Line(kHoseSetup);
            w.Short(h);
            w.Short(hose.product);
            w.Short(hose.firstTank);
            w.Short(hose.secondTank);
            w.Short(hose.percent);
            w.Line(kEnd);
        }
        w.Short(pump.tokheimPumpType);
        w.Line(kEnd);
    }
}

// A fixed-width text at its full width: a short one ("^" followed by NULs) could otherwise be
// read back as a section's end and cut off everything after it.
template <std::size_t N>
std::string FullWidth(const std::array<char, N>& field)
{
    // The width is N - 1, one less than the array: a field of 5 chars holding "^" goes out as "^"
    // and three blanks, which no longer equals the end mark.
    std::string text(FieldText(field));
    text.resize(N - 1, ' ');
    return text;
}

// Product, tank and price lists close each record with "^" and then the list with one more, which
// ReadRecords takes as its closing line. Receipt lines, key codes and blend ratios are plain runs
// with no mark between values.
void WriteItems(Writer& w, const ConsoleConfig& c)
{
    w.Line(kReceiptHeader);
    for (const auto& line : c.receiptLine) {
        w.Line(FullWidth(line));
    }
    w.Line(kEnd);

    w.Line(kProductList);
    for (int i = 0; i < kProductCount; ++i) {
        w.Line(FullWidth(c.productCode[static_cast<std::size_t>(i)]));
        w.Line(FullWidth(c.productName[static_cast<std::size_t>(i)]));
        w.Line(kEnd);
    }
    w.Line(kEnd);

    w.Line(kTankAssignment);
    for (const TankAssignment& tank : c.tankAssignment) {
        w.Short(tank.product);
        // Written whole rather than through Short, which would cut it to 16 bits; ReadTanks takes
        // back 32.
        w.Unsigned(tank.volume);
        w.Line(kEnd);
    }
    w.Line(kEnd);

    w.Line(kPriceAssignment);
    for (const PriceAssignment& prices : c.priceAssignment) {
        w.Short(prices.selfPrice);
        w.Short(prices.miniPrice);
        w.Short(prices.fullPrice);
        w.Line(kEnd);
    }
    w.Line(kEnd);

    w.Line(kKeypadSetup);
    for (std::uint8_t code : c.keyCodes) {
        w.Short(code);
    }
    w.Line(kEnd);
    // ReadKeypad reads on to this second mark. Without it, that loop would run through the blend
    // ratios to their "^".
    w.Line(kEnd);

    w.Line(kBlendRatios);
    for (std::uint8_t ratio : c.blendRatio) {
        w.Short(ratio);
    }
    w.Line(kEnd);
}

// ---------------------------------------------------------------- reading

// Lines end at LF, at CR, or at CR LF; a CR swallows only an LF right after it, so bare CR
// line ends lose no character. Lines are taken whole, however long.
class LineReader {
public:
    // Holds only a view, and the lines handed out are views into the same bytes, so the bytes must
    // outlive the reader and every line still in use.
    explicit LineReader(std::string_view data) : m_data(data) {}

    // False only when no bytes are left, and line then keeps its old content. "a\r\rb" gives "a",
    // an empty line and "b"; "a\r\n" gives "a" alone, with no empty line after the final break.
    bool Next(std::string_view& line)
    {
        if (m_pos >= m_data.size()) {
            return false;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_data.size() && m_data[m_pos] != '\n' && m_data[m_pos] != '\r') {
            ++m_pos;
        }
        line = m_data.substr(start, m_pos - start);
        if (m_pos < m_data.size()) {
            const bool cr = m_data[m_pos] == '\r';
            ++m_pos;
            if (cr && m_pos < m_data.size() && m_data[m_pos] == '\n') {
                ++m_pos;
            }
        }
        return true;
    }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// strtol: white space, sign, digits up to the first other character; saturates like it.
long long ParseLong(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Without a digit the result stays 0: "abc" gives 0, "12abc" gives 12.
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<unsigned long long>(text[i] - '0');
        // The limit is 2^63, one more than LLONG_MAX, so that the magnitude of LLONG_MIN still
        // fits. With 922337203685477580 gathered, a digit 8 is taken and makes exactly 2^63, while
        // a 9 sets overflow.
        if (magnitude > (static_cast<unsigned long long>(LLONG_MAX) + 1ULL - digit) / 10ULL) {
            overflow = true;
        } else {
            magnitude = magnitude * 10ULL + digit;
        }
    }
    if (negative) {
        // A magnitude of exactly 2^63 also leaves here, because it could not be converted to a
        // positive long long and then negated.
        if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX)) {
            return LLONG_MIN;
        }
        return -static_cast<long long>(magnitude);
    }
    if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX)) {
        return LLONG_MAX;
    }
    return static_cast<long long>(magnitude);
}

// atoi: the long result cut to an int, as the C library does on this platform.
int Atoi(std::string_view text)
{
    // Keeps the low 32 bits: "4294967297" gives 1, and a number saturated at LLONG_MAX gives -1.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(ParseLong(text))));
}
// Cut, not clamped: "300" gives 44 and "-1" gives 255.
std::uint8_t Byte(std::string_view text) { return static_cast<std::uint8_t>(Atoi(text)); }
// Reads back what Writer::Short wrote; a larger number is cut to 16 bits, so "70000" gives 4464.
std::uint16_t Short(std::string_view text) { return static_cast<std::uint16_t>(Atoi(text)); }

// Section header at its turn; otherwise the line is used up and the section keeps its reset.
bool Header(LineReader& in, std::string_view header)
{
    // There is no search for the header: one missing or extra line before it costs this section
    // its values, and the next section starts at whatever line follows.
    std::string_view line;
    return in.Next(line) && line == header;
}

// Nothing is reset here, so a field without a line keeps what doc held before. The location is a
// block inside the section with its own "^"; position 1 uses that mark up, and the telephone still
// comes at position 2.
void ReadGeneral(LineReader& in, COrvoConfigureDoc& doc)
{
    if (!Header(in, kGeneral)) {
        return;
    }
    std::string_view line;
    for (int position = 0; in.Next(line) && line != kEnd; ++position) {
        switch (position) {
        case 0: doc.m_strSystemName.assign(line); break;
        case 1: {
            std::string location;
            std::string_view part;
            // Lines A and B build "\r\nA\r\nB". The leading break is cut off below, along with
            // blank lines and blanks before the first text.
            while (in.Next(part) && part != kEnd) {
                location.append("\r\n");
                location.append(part);
            }
            std::size_t first = location.find_first_not_of(" \t\r\n\v\f");
            // Blanks before a first line "^" stay: without them the next save would write the
            // section's end mark there and shift every later line into other fields.
            const bool endMark = first != std::string::npos && location[first] == '^' &&
                                 (first + 1 == location.size() || location[first + 1] == '\r');
            // Skips line breaks only. The line " ^" has built "\r\n ^", so first moves from index
            // 3 back to 2 and the location keeps its blank.
            if (endMark) first = location.find_first_not_of("\r\n");
            doc.m_strLocation = first == std::string::npos ? std::string() : location.substr(first);
            break;
        }
        case 2: doc.m_strTelephone.assign(line); break;
        case 3: doc.m_bDirectConnection = Atoi(line); break;
        case 4: doc.m_strLastSync.assign(line); break;
        case 5: doc.m_bNeedsSync = Short(line); break;
        case 6: doc.m_bKeypadSetup = Atoi(line); break;
        default: break;
        }
    }
}

void ReadConsoleSetup(LineReader& in, ConsoleConfig& c)
{
    c.ResetConsoleSetup();
    if (!Header(in, kConsoleSetup)) {
        return;
    }
    // Same order as the flag loop in WriteConsoleSetup: entry 0 is position 4, entry 7 is position
    // 11.
    std::uint8_t* const flags[] = {
        &c.autoPrint,     &c.prepayOnly, &c.stackedSales,     &c.discount, &c.forcePaymentSelection,
        &c.autoAuthorize, &c.debitSales, &c.useKestrelPrinter};
    std::string_view line;
    for (int position = 0; in.Next(line) && line != kEnd; ++position) {
        const int value = Atoi(line);
        switch (position) {
        case 0: c.consoleType = value; break;
        // ReadPumps takes its hose count from this value, so the console setup has to be read
        // before the pumps.
        case 1: c.pumpMaker = value; break;
        case 2: c.audioCollect = value; break;
        case 3: c.audioCall = value; break;
        case 12: c.SetMaxPreset(value); break;
        case 13: c.cardReaderBaud = value; break;
        default:
            if (position >= 4 && position < 12) {
                *flags[position - 4] = value != 0 ? 1 : 0;
            }
            break;
        }
    }
}

// One hose record; false when it does not end properly with its "^".
bool ReadHose(LineReader& in, ConsoleConfig& c, int pump, int hose)
{
    // The record must carry the expected hose number, so that after a lost record the values of
    // one hose do not land in another.
    std::string_view line;
    if (!Header(in, kHoseSetup) || !in.Next(line) || Atoi(line) != hose) {
        return false;
    }
    // Values missing before the "^" count as 0. The hose is set only once the mark is seen, so a
    // record with a fifth value, or one cut off by the end of the file, changes nothing.
    std::uint8_t values[4] = {0, 0, 0, 0};
    for (int position = 0; in.Next(line); ++position) {
        if (line == kEnd) {
            // A refused percent leaves the hose at its reset values.
            c.SetHose(static_cast<std::uint16_t>(pump), static_cast<std::uint16_t>(hose), values[0], values[1],
                      values[2], values[3]);
            return true;
        }
        if (position >= 4) {
            return false;
        }
        values[position] = Byte(line);
    }
    return false;
}

// Unlike a hose, a pump is stored value by value, so a record that breaks off keeps what came
// before the break. A false result ends ReadPumps, and the pumps after it stay cleared.
bool ReadPump(LineReader& in, ConsoleConfig& c, int p)
{
    std::string_view line;
    if (!Header(in, kPumpSetup) || !in.Next(line) || Atoi(line) != p) {
        return false;
    }
    PumpSetup& pump = c.pumpSetup[static_cast<std::size_t>(p)];
    for (int position = 0; in.Next(line); ++position) {
        if (line == kEnd) {
            return true;
        }
        switch (position) {
        case 0: pump.serviceType = Byte(line); break;
        case 1: pump.selectType = Byte(line); break;
        case 2: pump.hasCardReader = Atoi(line) != 0 ? 1 : 0; break;
        case 3: {  // the marker; its text is not examined
            // The whole hose list is read within position 3, and the line after it is position 4.
            // At the first bad hose the loop stops, and the later ones keep their reset values.
            const int hoses = FileHoseCount(c.pumpMaker);
            for (int h = 0; h < hoses && ReadHose(in, c, p, h); ++h) {
            }
            break;
        }
        case 4: pump.tokheimPumpType = Byte(line); break;
        default: return false;
        }
    }
    return false;
}

void ReadPumps(LineReader& in, ConsoleConfig& c)
{
    // Clearing has to come before the loop, since ReadPump writes straight into pumpSetup.
    c.ClearTokheimPumpTypes();
    c.ClearServiceTypes();
    c.ClearSelectTypes();
    c.ClearCardReaderFlags();
    c.ClearHoses();
    for (int p = 0; p < kPumpCount && ReadPump(in, c, p); ++p) {
    }
}

void ReadReceiptHeader(LineReader& in, ConsoleConfig& c)
{
    c.BlankReceiptHeader();
    if (!Header(in, kReceiptHeader)) {
        return;
    }
    std::string_view line;
    // Surplus lines are read and dropped, so the loop still ends at the section's "^" and the next
    // header comes at its turn.
    for (std::uint16_t index = 0; in.Next(line) && line != kEnd; ++index) {
        if (index < kReceiptLineCount) {
            // A view into the file has no NUL at its end, hence the string made before c_str().
            c.SetReceiptLine(index, std::string(line).c_str());
        }
    }
}

// Reads the records of a section: per record the first `wanted` lines, handed on when all of
// them are there; further lines up to the record's "^" are passed over. Then the closing line.
template <typename Store>
void ReadRecords(LineReader& in, int wanted, Store store)
{
    std::string_view line;
    // Products, tanks and prices are all read as eight records, so WriteItems must put out that
    // many for each. The index moves on only at a "^": a record with too few lines leaves its own
    // entry reset and does not shift the next one.
    for (int record = 0; record < 8; ++record) {
        std::string values[3];
        int count = 0;
        bool ended = false;
        while (in.Next(line)) {
            if (line == kEnd) {
                ended = true;
                break;
            }
            if (count < wanted) {
                values[count] = std::string(line);
                ++count;
                if (count == wanted) {
                    // Runs when the last wanted line arrives, not at the "^", so a complete record
                    // counts even if the file ends right after it.
                    store(record, values);
                }
            }
        }
        if (!ended) {
            return;
        }
    }
    // Takes the list's own closing line, whatever it holds, so that the next Header call meets the
    // following section.
    in.Next(line);
}

void ReadProducts(LineReader& in, ConsoleConfig& c)
{
    c.ResetProductList();
    if (!Header(in, kProductList)) {
        return;
    }
    ReadRecords(in, 2, [&c](int record, const std::string* values) {
        c.SetProduct(static_cast<std::uint16_t>(record), values[0].c_str(), values[1].c_str());
    });
}

void ReadTanks(LineReader& in, ConsoleConfig& c)
{
    c.ClearTanks();
    if (!Header(in, kTankAssignment)) {
        return;
    }
    ReadRecords(in, 2, [&c](int record, const std::string* values) {
        // Goes from ParseLong straight to 32 unsigned bits, so "4000000000" is kept as it is.
        const auto volume = static_cast<std::uint32_t>(static_cast<unsigned long long>(ParseLong(values[1])));
        c.SetTank(static_cast<std::uint16_t>(record), Byte(values[0]), volume);
    });
}

void ReadPrices(LineReader& in, ConsoleConfig& c)
{
    c.ClearPrices();
    if (!Header(in, kPriceAssignment)) {
        return;
    }
    ReadRecords(in, 3, [&c](int record, const std::string* values) {
        c.SetPrices(static_cast<std::uint16_t>(record), Short(values[0]), Short(values[1]), Short(values[2]));
    });
}

void ReadKeypad(LineReader& in, ConsoleConfig& c)
{
    c.ClearKeyCodes();
    if (!Header(in, kKeypadSetup)) {
        return;
    }
    std::string_view line;
    for (std::uint16_t index = 0; in.Next(line) && line != kEnd; ++index) {
        if (index < kKeyCodeCount) {
            c.SetKeyCode(index, Byte(line));
        }
    }
    // The loop above stopped at the mark after the codes; this one uses up everything to the
    // section's second mark.
    while (in.Next(line) && line != kEnd) {
    }
}

void ReadBlendRatios(LineReader& in, ConsoleConfig& c)
{
    c.ResetBlendRatios();
    if (!Header(in, kBlendRatios)) {
        return;
    }
    std::string_view line;
    for (std::uint16_t index = 0; in.Next(line) && line != kEnd; ++index) {
        if (index < kProductCount) {
            c.SetBlendRatio(index, Byte(line));  // a refused value leaves 255
        }
    }
}

}  // namespace

// The order of these calls is the file's layout; ReadSystemFile makes its calls in the same order.
std::string WriteSystemFile(const COrvoConfigureDoc& doc)
{
    Writer w;
    WriteGeneral(w, doc);
    WriteConsoleSetup(w, doc.m_config);
    WritePumps(w, doc.m_config);
    WriteItems(w, doc.m_config);
    return w.Take();
}

bool IsForeignFile(std::string_view bytes)
{
    // The length is given because the 16th byte is a NUL, where a plain conversion from the
    // literal would stop. Shorter input yields a shorter piece and compares unequal, so an empty
    // file is not foreign.
    static constexpr std::string_view kSQLiteHeader{"SQLite format 3\0", 16};
    return bytes.substr(0, kSQLiteHeader.size()) == kSQLiteHeader;
}

bool IsSystemFileText(std::string_view bytes)
{
    if (!bytes.starts_with(kGeneral)) return false;
    const std::string_view rest = bytes.substr(kGeneral.size());
    // The line break is required: "[GENERAL]X" is refused, and so is a bare "[GENERAL]" with
    // nothing after it.
    return rest.starts_with("\r\n") || rest.starts_with("\n");
}

void ReadSystemFile(std::string_view bytes, COrvoConfigureDoc& doc)
{
    LineReader in(bytes);
    ConsoleConfig& c = doc.m_config;
    ReadGeneral(in, doc);
    ReadConsoleSetup(in, c);
    ReadPumps(in, c);
    ReadReceiptHeader(in, c);
    ReadProducts(in, c);
    ReadTanks(in, c);
    ReadPrices(in, c);
    ReadKeypad(in, c);
    ReadBlendRatios(in, c);
    // Has to follow all the sections, because the readers store numbers such as pumpMaker and the
    // document's flags without a range check.
    BringDocumentIntoDomains(doc);
}

int BringDocumentIntoDomains(COrvoConfigureDoc& doc)
{
    int replaced = 0;
    for (int* flag : {&doc.m_bDirectConnection, &doc.m_bKeypadSetup, &doc.m_bNeedsSync}) {
        // 0 and 1 pass uncounted; 5 or -1 becomes 1 and adds one to the count.
        if (*flag != 0 && *flag != 1) {
            *flag = 1;
            ++replaced;
        }
    }
    return replaced + doc.m_config.BringIntoDomains();
}

}  // namespace orvo
