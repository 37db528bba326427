// "Price Assignment": 24 masked price fields and eight product labels.

#include "model/orvo_configure_doc.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/ms_mask.h"
#include "ui/dialogs/price_assignment_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using orvo::COrvoConfigureDoc;
using orvo::test::ScriptedMessages;
using orvo::ui::CMSMask;
using orvo::ui::CPriceAssignmentDlg;

namespace {

using orvo::test::NextTabStop;

}  // namespace

// Opens the price dialog on a fresh configuration document, reads or edits its fields, presses OK
// or Cancel, and compares the document with what was there before. Prices are whole thousandths in
// the document and text with a point in the fields. Products count from 0 in the document but from
// 1 in control names and messages, so index 4 belongs to product 5. The document has to be
// prepared before the dialog is constructed, because the fields are already filled when the
// constructor returns.
class TestPriceAssignmentDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void controlsAreLabelledAndInTabOrder();
    void productLabels();
    void pricesShowAndComeBackUnchanged_data();
    void pricesShowAndComeBackUnchanged();
    void overtypingADigitStoresTheNewPrice();
    void aPriceBeyondTheRecordIsRefusedAtItsField();
    void cancelAfterEditsChangesNothing();

private:
    // Builds the control name from a lower-case column and a product from 1 to 8, for example
    // "miniPriceEdit5". An unknown name gives a null pointer.
    CMSMask* Field(CPriceAssignmentDlg& dlg, const char* column, int product)
    {
        return dlg.findChild<CMSMask*>(QStringLiteral("%1PriceEdit%2").arg(QLatin1String(column)).arg(product));
    }
    // The click is handled before this returns, so the tests can look at the result and the
    // document straight away.
    void ClickOk(CPriceAssignmentDlg& dlg) { dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click(); }

    std::unique_ptr<COrvoConfigureDoc> m_doc;
    std::unique_ptr<ScriptedMessages> m_messages;
};

// Qt Test calls this before each test function and again before each data row, so prices, the
// modified flag and recorded messages do not leak between them.
void TestPriceAssignmentDlg::init()
{
    m_doc = std::make_unique<COrvoConfigureDoc>();
    m_messages = std::make_unique<ScriptedMessages>();
}

void TestPriceAssignmentDlg::controlsAreLabelledAndInTabOrder()
{
    CPriceAssignmentDlg dlg(*m_doc, *m_messages);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Price Assignment"));
    QStringList texts;
    for (QLabel* label : dlg.findChildren<QLabel*>()) texts << label->text();
    for (const char* header : {"Self", "Mini", "Full"}) QVERIFY(texts.contains(QLatin1String(header)));

    QList<QWidget*> order;
    // The expected order runs across each product's three columns before moving on to the next
    // product, then to OK and Cancel: 8 x 3 + 2 = 26 stops.
    for (int product = 1; product <= 8; ++product) {
        for (const char* column : {"self", "mini", "full"}) {
            CMSMask* field = Field(dlg, column, product);
            QVERIFY(field != nullptr);
            QVERIFY(!field->accessibleDescription().isEmpty());
            order << field;
        }
        QCOMPARE(Field(dlg, "mini", product)->accessibleDescription(),
                 QStringLiteral("Product %1 Mini price").arg(product));
    }
    order << dlg.findChild<QPushButton*>(QStringLiteral("okButton"))
          << dlg.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    // Checks each neighbouring pair. Where Tab leads after Cancel is not tested.
    for (qsizetype i = 1; i < order.size(); ++i) QCOMPARE(NextTabStop(order[i - 1]), order[i]);
}

void TestPriceAssignmentDlg::productLabels()
{
    // The name comes back on the label padded with blanks to sixteen characters, so "Diesel" is
    // followed by ten.
    m_doc->m_config.SetProduct(0, "", "Diesel");
    m_doc->m_config.SetProduct(1, "P002", "");  // sixteen blanks
    CPriceAssignmentDlg dlg(*m_doc, *m_messages);

    auto label = [&](int product) {
        return orvo::test::Caption(dlg.findChild<QLabel*>(QStringLiteral("productLabel%1").arg(product))->text());
    };
    QCOMPARE(label(1), QStringLiteral("1: Diesel          "));
    QCOMPARE(label(2), QStringLiteral("2: NONE"));
    // Product 3 was not touched above, so this is the name a new document starts with.
    QCOMPARE(label(3), QStringLiteral("3: Fuel Product 03 "));
}

void TestPriceAssignmentDlg::pricesShowAndComeBackUnchanged_data()
{
    // The three price columns hold thousandths and the three text columns what the fields must
    // show for them.
    QTest::addColumn<int>("selfPrice");
    QTest::addColumn<int>("miniPrice");
    QTest::addColumn<int>("fullPrice");
    QTest::addColumn<QString>("selfText");
    QTest::addColumn<QString>("miniText");
    QTest::addColumn<QString>("fullText");

    // 0 and 9999 are the ends of the range that one digit before the point can show.
    QTest::newRow("zero, one, largest that fits") << 0 << 1 << 9999 << "0.000"
                                                  << "0.001"
                                                  << "9.999";
    QTest::newRow("ordinary") << 1259 << 25 << 1999 << "1.259"
                              << "0.025"
                              << "1.999";
    // Stored prices of ten or more widen their field.
    QTest::newRow("ten and more") << 23456 << 10000 << 65535 << "23.456"
                                  << "10.000"
                                  << "65.535";
}

void TestPriceAssignmentDlg::pricesShowAndComeBackUnchanged()
{
    QFETCH(int, selfPrice);
    QFETCH(int, miniPrice);
    QFETCH(int, fullPrice);
    QFETCH(QString, selfText);
    QFETCH(QString, miniText);
    QFETCH(QString, fullText);

    // All eight products get the same three prices, so one row of expected texts serves for each
    // of them. The three prices of a row differ from each other, which exposes swapped columns.
    // The casts lose nothing, as the largest value in the table is 65535.
    for (std::uint16_t product = 0; product < 8; ++product) {
        m_doc->m_config.SetPrices(product, static_cast<std::uint16_t>(selfPrice),
                                  static_cast<std::uint16_t>(miniPrice), static_cast<std::uint16_t>(fullPrice));
    }
    CPriceAssignmentDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CPriceAssignmentDlg::configurationCommitted);
    for (int product = 1; product <= 8; ++product) {
        QCOMPARE(Field(dlg, "self", product)->GetText(), selfText);
        QCOMPARE(Field(dlg, "mini", product)->GetText(), miniText);
        QCOMPARE(Field(dlg, "full", product)->GetText(), fullText);
    }

    // Nothing was edited, so this sends each price from number to text and back to number.
    ClickOk(dlg);

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    for (const auto& prices : m_doc->m_config.priceAssignment) {
        QCOMPARE(int(prices.selfPrice), selfPrice);
        QCOMPARE(int(prices.miniPrice), miniPrice);
        QCOMPARE(int(prices.fullPrice), fullPrice);
    }
    // Even unchanged prices mark the system as needing synchronisation.
    QVERIFY(m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 1);
    QCOMPARE(committed.count(), 1);
}

void TestPriceAssignmentDlg::overtypingADigitStoresTheNewPrice()
{
    // Index 4 is product 5. Its other two prices are there to show that only the edited one
    // changes.
    m_doc->m_config.SetPrices(4, 1000, 1259, 0);
    CPriceAssignmentDlg dlg(*m_doc, *m_messages);
    dlg.show();
    CMSMask* field = Field(dlg, "mini", 5);
    field->setFocus();
    field->deselect();
    // The cursor stands before the first digit, so the typed 2 replaces the 1 of 1.259.
    field->setCursorPosition(0);
    QTest::keyClicks(field, QStringLiteral("2"));
    QCOMPARE(field->GetText(), QStringLiteral("2.259"));

    ClickOk(dlg);

    QCOMPARE(int(m_doc->m_config.priceAssignment[4].selfPrice), 1000);
    QCOMPARE(int(m_doc->m_config.priceAssignment[4].miniPrice), 2259);
    QCOMPARE(int(m_doc->m_config.priceAssignment[4].fullPrice), 0);
}

void TestPriceAssignmentDlg::aPriceBeyondTheRecordIsRefusedAtItsField()
{
    // 23456 needs two digits before the point, so this field opens widened and the user can type a
    // price above 65.535 into it.
    m_doc->m_config.SetPrices(6, 1, 2, 23456);
    CPriceAssignmentDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CPriceAssignmentDlg::configurationCommitted);
    dlg.show();
    // A widget reports keyboard focus only in the active window, and the focus check further down
    // depends on that.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // A valid edit in another field. It shows later that a refusal stores none of the prices, not
    // just the bad one.
    Field(dlg, "self", 1)->SetText(QStringLiteral("5.000"));
    CMSMask* field = Field(dlg, "full", 7);
    field->setFocus();
    field->deselect();
    field->setCursorPosition(0);
    // Replacing the 2 of 23.456 gives 93.456, that is 93456 thousandths, which does not fit the
    // 16-bit price with its maximum of 65535.
    QTest::keyClicks(field, QStringLiteral("9"));
    QCOMPARE(field->GetText(), QStringLiteral("93.456"));
    // Takes the focus away from the bad field, so that finding it there after OK proves the dialog
    // put it back.
    Field(dlg, "self", 1)->setFocus();

    ClickOk(dlg);

    QCOMPARE(m_messages->Texts(),
             std::vector<std::string>{"The Full price of product 7 is too large. The largest price is 65.535."});
    QVERIFY(dlg.isVisible());
    QVERIFY(field->hasFocus());
    QCOMPARE(committed.count(), 0);
    // Product 1 still has its old price although its field says 5.000: the prices are stored all
    // together or not at all.
    QCOMPARE(int(m_doc->m_config.priceAssignment[0].selfPrice), 0);
    QCOMPARE(int(m_doc->m_config.priceAssignment[6].fullPrice), 23456);
    QVERIFY(!m_doc->IsModified());
}

void TestPriceAssignmentDlg::cancelAfterEditsChangesNothing()
{
    for (std::uint16_t product = 0; product < 8; ++product) {
        // Gives the 24 prices the values 1 to 24, each used once, so a price that ended up in the
        // wrong place would be noticed.
        m_doc->m_config.SetPrices(product, static_cast<std::uint16_t>(product * 3 + 1),
                                  static_cast<std::uint16_t>(product * 3 + 2),
                                  static_cast<std::uint16_t>(product * 3 + 3));
    }
    // A copy, not a reference: it must keep the old prices whatever the dialog does to the
    // document.
    const auto before = m_doc->m_config.priceAssignment;
    CPriceAssignmentDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CPriceAssignmentDlg::configurationCommitted);
    // 7.777 differs from each of the stored prices, so a single field written back would show up
    // below.
    for (CMSMask* field : dlg.findChildren<CMSMask*>()) field->SetText(QStringLiteral("7.777"));

    dlg.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();

    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    for (std::size_t product = 0; product < before.size(); ++product) {
        QCOMPARE(m_doc->m_config.priceAssignment[product].selfPrice, before[product].selfPrice);
        QCOMPARE(m_doc->m_config.priceAssignment[product].miniPrice, before[product].miniPrice);
        QCOMPARE(m_doc->m_config.priceAssignment[product].fullPrice, before[product].fullPrice);
    }
    QVERIFY(!m_doc->IsModified());
    // The sync mark must stay clear as well. OK sets it even when the prices are unchanged, so
    // this tells Cancel from an OK without edits.
    QCOMPARE(m_doc->m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

QTEST_MAIN(TestPriceAssignmentDlg)
#include "test_price_assignment_dlg.moc"
