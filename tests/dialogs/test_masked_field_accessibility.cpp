// A screen reader hears the values the masked fields show: the accessible text of every price
// and volume field, and of every blend ratio box, equals its displayed text, mask zeros
// included ("2.049", "0.000"), also after the user typed into it.

#include "model/orvo_configure_doc.h"
#include "support/scripted_messages.h"
#include "ui/dialogs/blend_ratios_dlg.h"
#include "ui/dialogs/ms_mask.h"
#include "ui/dialogs/price_assignment_dlg.h"
#include "ui/dialogs/tank_assignment_dlg.h"

#include <QAccessible>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <memory>

using orvo::COrvoConfigureDoc;
using orvo::test::ScriptedMessages;
using orvo::ui::CMSMask;

namespace {

using Factory = std::function<std::unique_ptr<QDialog>(COrvoConfigureDoc&, ScriptedMessages&)>;

// Prices and volumes with inner and trailing zeros, and products left at zero.
void Fill(COrvoConfigureDoc& doc)
{
    doc.OnNewDocument();
    doc.m_config.pumpMaker = 4;  // Tokheim: blend ratios apply
    doc.m_config.SetProduct(0, "UNL", "Unleaded");
    doc.m_config.SetPrices(0, 2049, 1009, 2000);
    doc.m_config.SetTank(0, 1, 20000500);
    doc.m_config.SetTank(1, 1, 1000);
    doc.m_config.SetBlendRatio(0, 50);
}

}  // namespace

Q_DECLARE_METATYPE(Factory)

class TestMaskedFieldAccessibility : public QObject {
    Q_OBJECT

private slots:
    void accessibleTextIsTheDisplayedText_data()
    {
        QTest::addColumn<Factory>("factory");
        QTest::newRow("Price Assignment") << Factory([](COrvoConfigureDoc& doc, ScriptedMessages& messages) {
            return std::unique_ptr<QDialog>(new orvo::ui::CPriceAssignmentDlg(doc, messages));
        });
        QTest::newRow("Tank Assignment") << Factory([](COrvoConfigureDoc& doc, ScriptedMessages& messages) {
            return std::unique_ptr<QDialog>(new orvo::ui::CTankAssignmentDlg(doc, messages));
        });
        QTest::newRow("Blend Ratios") << Factory([](COrvoConfigureDoc& doc, ScriptedMessages& messages) {
            return std::unique_ptr<QDialog>(new orvo::ui::CBlendRatiosDlg(doc, messages));
        });
    }

    void accessibleTextIsTheDisplayedText()
    {
        QFETCH(Factory, factory);
        COrvoConfigureDoc doc;
        Fill(doc);
        ScriptedMessages messages;
        const std::unique_ptr<QDialog> dialog = factory(doc, messages);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        int checked = 0;
        const auto check = [&checked](QWidget& field, const QString& shown) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->text(QAccessible::Value), shown);
            if (QAccessibleTextInterface* text = accessible->textInterface())
                QCOMPARE(text->text(0, text->characterCount()), shown);
            ++checked;
        };
        for (CMSMask* field : dialog->findChildren<CMSMask*>()) {
            check(*field, field->displayText());
            if (QTest::currentTestFailed()) return;
        }
        for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
            check(*box, box->currentText());
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(checked > 0);

        // A digit typed over the first one: the reader follows what the field now shows.
        if (CMSMask* first = dialog->findChild<CMSMask*>()) {
            first->setFocus();
            first->setCursorPosition(0);
            QTest::keyClicks(first, QStringLiteral("1"));
            check(*first, first->displayText());
            QVERIFY(first->displayText().contains(QLatin1Char('0')));
        }
    }
};

QTEST_MAIN(TestMaskedFieldAccessibility)
#include "test_masked_field_accessibility.moc"
