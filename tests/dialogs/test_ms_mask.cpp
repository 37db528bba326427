// The masked numeric entry: what the volume, price and password fields rely on.

#include "ui/dialogs/ms_mask.h"

#include <QTest>

using orvo::ui::CMSMask;
using orvo::ui::MaskedValue;
using orvo::ui::ThousandthsText;

// Drives the masked entry field both by setting text and by sending key events, and checks the two
// functions that turn its text into a whole number of thousandths and back. Qt Test runs the
// private slots; a slot ending in _data fills the table of rows for the slot of the same name
// without that ending. Tests that send keys show the field first and mostly go through TypeAt,
// which fixes the cursor position. Each test builds its own fields, so nothing carries over from
// one to the next.
class TestMsMask : public QObject {
    Q_OBJECT

private slots:
    void setTextRoundTrips_data();
    void setTextRoundTrips();
    void aNewFieldShowsPromptsOnly();
    void overtypingReplacesOneDigit();
    void deletingEveryDigitLeavesPrompts();
    void typedDigitsSkipTheFixedPointAndLettersAreRefused();
    void aWidenedFieldNarrowsForTheNextFittingText();
    void hiddenPasswordFieldCountsTypedDigits();
    void maskedValue_data();
    void maskedValue();
    void thousandthsText_data();
    void thousandthsText();

private:
    // Clears the selection and sets the cursor, so that the first key acts at the given position
    // and not on a selected range. Positions count the fixed point as well: in "######.###" the
    // first decimal is at 7.
    static void TypeAt(CMSMask& field, int position, const QString& keys)
    {
        field.setFocus();
        field.deselect();
        field.setCursorPosition(position);
        QTest::keyClicks(&field, keys);
    }
};

void TestMsMask::setTextRoundTrips_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shape");

    // The leading zeros must come back too, because the comparison is on text, not on the number.
    QTest::newRow("volume") << "######.###"
                            << "002500.750"
                            << "######.###";
    QTest::newRow("volume zero") << "######.###"
                                 << "000000.000"
                                 << "######.###";
    QTest::newRow("largest volume that fits") << "######.###"
                                              << "999999.999"
                                              << "######.###";
    QTest::newRow("price") << "#.###"
                           << "1.259"
                           << "#.###";
    QTest::newRow("price zero") << "#.###"
                                << "0.000"
                                << "#.###";
    // Stored values beyond the mask widen the field; no digit is lost.
    QTest::newRow("largest stored volume") << "######.###"
                                           << "4294967.295"
                                           << "#######.###";
    // 23.456 needs two digits before the point and the mask has one, so one # is added in front
    // and the three decimals stay.
    QTest::newRow("price of ten or more") << "#.###"
                                          << "23.456"
                                          << "##.###";
    QTest::newRow("password") << "####"
                              << "8642"
                              << "####";
}

// Mask() must still return what the constructor was given, while EffectiveMask() follows the text.
// A field that overwrote its own mask when widening would fail the last comparison.
void TestMsMask::setTextRoundTrips()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, shape);

    CMSMask field(mask);
    field.SetText(text);
    QCOMPARE(field.GetText(), text);
    QCOMPARE(field.EffectiveMask(), shape);
    QCOMPARE(field.Mask(), mask);
}

void TestMsMask::aNewFieldShowsPromptsOnly()
{
    CMSMask volume(QStringLiteral("######.###"));
    // No text has been set, yet GetText() gives a full-length number: an unfilled position reads
    // as 0.
    QCOMPARE(volume.GetText(), QStringLiteral("000000.000"));
    CMSMask price(QStringLiteral("#.###"));
    QCOMPARE(price.GetText(), QStringLiteral("0.000"));
}

void TestMsMask::overtypingReplacesOneDigit()
{
    CMSMask field(QStringLiteral("#.###"));
    field.show();
    field.SetText(QStringLiteral("1.259"));
    // One key at position 0 replaces the 1 and leaves the other digits where they are. Inserting
    // would have shifted them.
    TypeAt(field, 0, QStringLiteral("2"));
    QCOMPARE(field.GetText(), QStringLiteral("2.259"));
    // The value is in thousandths: with the point dropped, "2.259" reads as 2259.
    QCOMPARE(MaskedValue(field.GetText()), 2259u);
}

void TestMsMask::deletingEveryDigitLeavesPrompts()
{
    CMSMask field(QStringLiteral("######.###"));
    field.show();
    field.SetText(QStringLiteral("002500.750"));
    field.setFocus();
    // With everything selected, a single Delete has to empty all nine digit positions and still
    // leave the point.
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    QCOMPARE(field.GetText(), QStringLiteral("000000.000"));
    QCOMPARE(MaskedValue(field.GetText()), 0u);

    // Backspace over the whole field does the same, the point stays.
    field.SetText(QStringLiteral("123456.789"));
    field.deselect();
    // Position 10 is the end of the text: six digits, the point and three decimals.
    field.setCursorPosition(10);
    // Twelve presses are more than the ten positions, so the surplus ones at the start of the
    // field must do no harm.
    for (int i = 0; i < 12; ++i) QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.GetText(), QStringLiteral("000000.000"));
}

void TestMsMask::typedDigitsSkipTheFixedPointAndLettersAreRefused()
{
    CMSMask field(QStringLiteral("######.###"));
    field.show();
    // The first six digits fill the places before the point, and the 7 lands on the first decimal
    // beyond it. The two places left unfilled read as 0, which gives "123456.700".
    TypeAt(field, 0, QStringLiteral("1234567"));
    QCOMPARE(field.GetText(), QStringLiteral("123456.700"));

    field.SetText(QStringLiteral("000012.500"));
    // The letters, the signs and the blank must neither change a digit nor clear one.
    TypeAt(field, 0, QStringLiteral("a-+ x"));
    QCOMPARE(field.GetText(), QStringLiteral("000012.500"));
}

void TestMsMask::aWidenedFieldNarrowsForTheNextFittingText()
{
    CMSMask field(QStringLiteral("#.###"));
    // Taken before any widening, as the measure for both the wider and the restored size.
    const int narrow = field.sizeHint().width();
    field.SetText(QStringLiteral("23.456"));
    QVERIFY(field.sizeHint().width() > narrow);

    // The user edits the widened field like any other.
    field.show();
    // The field is "##.###" at this point, so position 0 is the added digit: 23.456 becomes
    // 13.456.
    TypeAt(field, 0, QStringLiteral("1"));
    QCOMPARE(field.GetText(), QStringLiteral("13.456"));

    // Widening lasts only as long as the text needs it. A text that fits the original mask brings
    // back both the mask and the size hint.
    field.SetText(QStringLiteral("1.000"));
    QCOMPARE(field.EffectiveMask(), QStringLiteral("#.###"));
    QCOMPARE(field.GetText(), QStringLiteral("1.000"));
    QCOMPARE(field.sizeHint().width(), narrow);
}

void TestMsMask::hiddenPasswordFieldCountsTypedDigits()
{
    CMSMask field(QStringLiteral("####"), nullptr, QLatin1Char(' '));
    field.setEchoMode(QLineEdit::Password);
    field.show();
    QVERIFY(!field.IsComplete());
    // Three of four places are filled, and the typed 0 must count as a digit like the others. The
    // fourth key makes the entry complete.
    TypeAt(field, 0, QStringLiteral("103"));
    QVERIFY(!field.IsComplete());
    QTest::keyClicks(&field, QStringLiteral("4"));
    QVERIFY(field.IsComplete());
    QCOMPARE(field.GetText(), QStringLiteral("1034"));
    // Completeness is not latched: removing one digit takes it back.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QVERIFY(!field.IsComplete());
}

void TestMsMask::maskedValue_data()
{
    QTest::addColumn<QString>("text");
    // Where fits is false no number is expected, and the value column of that row is not compared.
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qulonglong>("value");

    QTest::newRow("volume") << "002500.750" << true << 2500750ull;
    QTest::newRow("emptied volume") << "000000.000" << true << 0ull;
    QTest::newRow("price") << "1.259" << true << 1259ull;
    QTest::newRow("small price") << "0.025" << true << 25ull;
    QTest::newRow("every point removed") << "1.2.3" << true << 123ull;
    // The blanks are skipped, 1 and 2 are read, the point is dropped, 5 is read and the x ends the
    // reading. The 9 behind it does not count, so the result is 125.
    QTest::newRow("leading blanks, stops at a letter") << "  12.5x9" << true << 125ull;
    QTest::newRow("nothing to read") << "" << true << 0ull;
    QTest::newRow("largest stored volume") << "4294967.295" << true << 4294967295ull;
    // Without the point the digits are 18446744073709551616, which is 2^64 and one more than an
    // unsigned 64-bit number can hold.
    QTest::newRow("beyond 64 bits") << "18446744073709551.616" << false << 0ull;
}

void TestMsMask::maskedValue()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QFETCH(qulonglong, value);

    const auto read = MaskedValue(text);
    // A mismatch ends the test here, so the value below is read only when there is one.
    QCOMPARE(read.has_value(), fits);
    if (fits) QCOMPARE(static_cast<qulonglong>(*read), value);
}

void TestMsMask::thousandthsText_data()
{
    QTest::addColumn<qulonglong>("value");
    // A minimum, not a limit: shorter numbers are filled up with zeros, longer ones keep all their
    // digits.
    QTest::addColumn<int>("integerDigits");
    QTest::addColumn<QString>("text");

    QTest::newRow("volume") << 2500750ull << 6 << "002500.750";
    QTest::newRow("volume zero") << 0ull << 6 << "000000.000";
    QTest::newRow("largest volume") << 4294967295ull << 6 << "4294967.295";
    QTest::newRow("price") << 1259ull << 1 << "1.259";
    // 25 thousandths have no whole part, so a 0 stands before the point and the decimals are
    // padded to 025.
    QTest::newRow("small price") << 25ull << 1 << "0.025";
    QTest::newRow("largest fitting price") << 9999ull << 1 << "9.999";
    QTest::newRow("price of ten or more") << 23456ull << 1 << "23.456";
}

void TestMsMask::thousandthsText()
{
    QFETCH(qulonglong, value);
    QFETCH(int, integerDigits);
    QFETCH(QString, text);

    // The reverse of MaskedValue: 2500750 with six integer digits splits into 2500, padded to
    // 002500, and 750.
    QCOMPARE(ThousandthsText(value, integerDigits), text);
}

QTEST_MAIN(TestMsMask)
#include "test_ms_mask.moc"
