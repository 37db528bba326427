// "Blend Ratios - TOKHEIM ONLY": 0% to 100% or "Not Used" per product.

#include "model/orvo_configure_doc.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/blend_ratios_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using orvo::COrvoConfigureDoc;
using orvo::test::ScriptedMessages;
using orvo::ui::CBlendRatiosDlg;

// Drives the dialog through its widgets, found by object name, and then looks at the document it
// was given. No event loop is run: click() and setCurrentIndex() act at once.
class TestBlendRatiosDlg : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so none sees the document
    // another has changed.
    void init();
    void everyBoxOffersPercentsThenNotUsed();
    void openingAndOk_data();
    void openingAndOk();
    void okStoresTheChosenItems();
    void cancelChangesNothing();

private:
    // Products count from 1 in the widget names and from 0 in blendRatio, so Box(dlg, 4) belongs
    // to blendRatio[3]. The result is null if there is no such box.
    QComboBox* Box(CBlendRatiosDlg& dlg, int product)
    {
        return dlg.findChild<QComboBox*>(QStringLiteral("blendBox%1").arg(product));
    }

    std::unique_ptr<COrvoConfigureDoc> m_doc;
    std::unique_ptr<ScriptedMessages> m_messages;
};

void TestBlendRatiosDlg::init()
{
    m_doc = std::make_unique<COrvoConfigureDoc>();
    m_messages = std::make_unique<ScriptedMessages>();
}

void TestBlendRatiosDlg::everyBoxOffersPercentsThenNotUsed()
{
    CBlendRatiosDlg dlg(*m_doc, *m_messages);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Blend Ratios - TOKHEIM ONLY"));
    for (int product = 1; product <= 8; ++product) {
        QComboBox* box = Box(dlg, product);
        QVERIFY(!box->isEditable());
        // 0 to 100 are 101 items and "Not Used" is one more. An item's index is therefore its
        // percentage, which later tests rely on.
        QCOMPARE(box->count(), 102);
        QCOMPARE(box->itemText(0), QStringLiteral("0%"));
        QCOMPARE(box->itemText(1), QStringLiteral("1%"));
        QCOMPARE(box->itemText(100), QStringLiteral("100%"));
        QCOMPARE(box->itemText(101), QStringLiteral("Not Used"));
        bool labelled = false;
        for (QLabel* label : dlg.findChildren<QLabel*>()) {
            // One matching label among all of the dialog's labels is enough. The buddy must be
            // this very box, so that the label's shortcut leads to the right product.
            labelled |= orvo::test::Caption(label->text()) == QStringLiteral("Product %1:").arg(product) &&
                        label->buddy() == box;
        }
        QVERIFY(labelled);
    }
}

// Each row runs openingAndOk once: the stored byte, the text the box should show for it, and the
// byte after OK.
void TestBlendRatiosDlg::openingAndOk_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("storedAfterOk");

    QTest::newRow("zero") << 0 << "0%" << 0;
    QTest::newRow("half") << 50 << "50%" << 50;
    QTest::newRow("hundred") << 100 << "100%" << 100;
    QTest::newRow("not used") << 255 << "Not Used" << 255;
    // Not producible by the tool, but a console or a file can hold it.
    QTest::newRow("beyond a hundred") << 150 << "Not Used" << 255;
}

void TestBlendRatiosDlg::openingAndOk()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, storedAfterOk);

    m_doc->m_config.blendRatio[3] = static_cast<std::uint8_t>(stored);
    CBlendRatiosDlg dlg(*m_doc, *m_messages);
    QCOMPARE(Box(dlg, 4)->currentText(), shown);

    // OK is pressed without touching a box, so what gets stored comes from the item chosen at
    // opening. That is why 150, shown as "Not Used", turns into 255.
    dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(int(m_doc->m_config.blendRatio[3]), storedAfterOk);
}

void TestBlendRatiosDlg::okStoresTheChosenItems()
{
    CBlendRatiosDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CBlendRatiosDlg::configurationCommitted);
    Box(dlg, 1)->setCurrentIndex(Box(dlg, 1)->findText(QStringLiteral("37%")));
    // Index 0 is "0%", a real ratio that must be stored as 0 and not be taken for "Not Used".
    Box(dlg, 8)->setCurrentIndex(0);

    dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The six boxes left alone keep 255, the value of a new document.
    const std::array<std::uint8_t, 8> expected{37, 255, 255, 255, 255, 255, 255, 0};
    QCOMPARE(m_doc->m_config.blendRatio, expected);
    QVERIFY(m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 1);
    // One signal for the whole dialog, not one per changed box.
    QCOMPARE(committed.count(), 1);
}

void TestBlendRatiosDlg::cancelChangesNothing()
{
    // Written straight into the configuration, which does not mark the document as modified, so
    // the check after Cancel can expect it unmodified.
    m_doc->m_config.blendRatio[0] = 20;
    const auto before = m_doc->m_config.blendRatio;
    CBlendRatiosDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CBlendRatiosDlg::configurationCommitted);
    // Moves every box to a new value, 1% for product 1 up to 8% for product 8. None equals what
    // was stored, so a leak from any box would show.
    for (int product = 1; product <= 8; ++product) Box(dlg, product)->setCurrentIndex(product);

    dlg.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();

    QCOMPARE(m_doc->m_config.blendRatio, before);
    QVERIFY(!m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBlendRatiosDlg)
#include "test_blend_ratios_dlg.moc"
