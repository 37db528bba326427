// "Tank Assignment": grade boxes and volume fields in, the tank assignment out.

#include "model/orvo_configure_doc.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/ms_mask.h"
#include "ui/dialogs/tank_assignment_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using orvo::COrvoConfigureDoc;
using orvo::test::ScriptedMessages;
using orvo::ui::CMSMask;
using orvo::ui::CTankAssignmentDlg;

namespace {

using orvo::test::NextTabStop;

}  // namespace

// Drives the dialog through its real widgets and then looks at the document, so a test covers both
// directions: stored tanks to display, and display to stored tanks. Each test builds the dialog on
// the stack from the document and the scripted message sink that init() has just renewed; tank
// records must be set first where the opening display matters. The widgets count tanks from 1, the
// records from 0. Volumes are whole thousandths, so 2500750 is shown as 002500.750. OK must store
// all or nothing, and Cancel nothing.
class TestTankAssignmentDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void controlsAreLabelledAndInTabOrder();
    void openingShowsStoredTanks_data();
    void openingShowsStoredTanks();
    void okStoresWhatIsShown();
    void okWithoutChangesKeepsValuesThatDoNotFitTheMask();
    void aVolumeBeyondTheRecordIsRefusedAtItsField();
    void cancelChangesNothing();

private:
    CMSMask* Volume(CTankAssignmentDlg& dlg, int tank)
    {
        // The dialog has to give its widgets these object names; findChild() returns null for a
        // name it does not find.
        return dlg.findChild<CMSMask*>(QStringLiteral("volumeEdit%1").arg(tank));
    }
    QComboBox* Grade(CTankAssignmentDlg& dlg, int tank)
    {
        return dlg.findChild<QComboBox*>(QStringLiteral("gradeBox%1").arg(tank));
    }
    void ClickOk(CTankAssignmentDlg& dlg) { dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click(); }

    std::unique_ptr<COrvoConfigureDoc> m_doc;
    std::unique_ptr<ScriptedMessages> m_messages;
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// tanks or the modified flag of the one before.
void TestTankAssignmentDlg::init()
{
    m_doc = std::make_unique<COrvoConfigureDoc>();
    m_messages = std::make_unique<ScriptedMessages>();
}

void TestTankAssignmentDlg::controlsAreLabelledAndInTabOrder()
{
    CTankAssignmentDlg dlg(*m_doc, *m_messages);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Tank Assignment"));

    QStringList headers;
    for (QLabel* label : dlg.findChildren<QLabel*>()) headers << label->text();
    QVERIFY(headers.contains(QStringLiteral("Grade")));
    QVERIFY(headers.contains(QStringLiteral("Volume")));

    QWidget* expected = Grade(dlg, 1);
    QList<QWidget*> order{expected};
    for (int tank = 1; tank <= 8; ++tank) {
        bool labelled = false;
        for (QLabel* label : dlg.findChildren<QLabel*>()) {
            // The label must be the buddy of the grade box, not merely stand beside it. The volume
            // field has no caption checked here and is identified by its accessible description
            // instead.
            labelled |= orvo::test::Caption(label->text()) == QStringLiteral("Tank %1:").arg(tank) &&
                        label->buddy() == Grade(dlg, tank);
        }
        QVERIFY2(labelled, qPrintable(QStringLiteral("tank %1").arg(tank)));
        QCOMPARE(Volume(dlg, tank)->accessibleDescription(), QStringLiteral("Tank %1 volume").arg(tank));
        // The first grade box is already in the list as its starting element. The expected walk is
        // grade 1, volume 1, grade 2, volume 2 and so on, then OK and Cancel.
        if (tank > 1) order << Grade(dlg, tank);
        order << Volume(dlg, tank);
    }
    order << dlg.findChild<QPushButton*>(QStringLiteral("okButton"))
          << dlg.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    for (qsizetype i = 1; i < order.size(); ++i) QCOMPARE(NextTabStop(order[i - 1]), order[i]);
}

void TestTankAssignmentDlg::openingShowsStoredTanks_data()
{
    QTest::addColumn<int>("product");
    // The rows write their volumes with a u suffix because Qt Test requires the streamed type to
    // be the type of the column.
    QTest::addColumn<uint>("volume");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("volumeText");

    QTest::newRow("unassigned and empty") << 0 << 0u << "Unassigned"
                                          << "000000.000";
    QTest::newRow("grade and volume") << 3 << 2500750u << "Grade 03"
                                      << "002500.750";
    QTest::newRow("last grade") << 8 << 999999999u << "Grade 08"
                                << "999999.999";
    // The maximum of a 32-bit record needs seven digits before the point, one more than the usual
    // display has.
    QTest::newRow("largest stored volume") << 1 << 4294967295u << "Grade 01"
                                           << "4294967.295";
    QTest::newRow("product beyond the grades") << 9 << 12500u << ""
                                               << "000012.500";
}

void TestTankAssignmentDlg::openingShowsStoredTanks()
{
    QFETCH(int, product);
    QFETCH(uint, volume);
    QFETCH(QString, grade);
    QFETCH(QString, volumeText);

    // Record 6 is tank 7 on the dialog, so a mix-up of the two ways of counting shows up here.
    m_doc->m_config.SetTank(6, static_cast<std::uint8_t>(product), volume);
    CTankAssignmentDlg dlg(*m_doc, *m_messages);

    QComboBox* box = Grade(dlg, 7);
    // "Unassigned" plus eight grades: the index in the box equals the stored product number.
    QCOMPARE(box->count(), 9);
    QCOMPARE(box->itemText(0), QStringLiteral("Unassigned"));
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(box->itemText(i), QStringLiteral("Grade %1").arg(i, 2, 10, QLatin1Char('0')));
    QCOMPARE(box->currentText(), grade);
    // Product 9 has no entry, so the box must have no selection at all rather than fall back to
    // "Unassigned", which is index 0.
    QCOMPARE(box->currentIndex() < 0, grade.isEmpty());
    QCOMPARE(Volume(dlg, 7)->GetText(), volumeText);
}

void TestTankAssignmentDlg::okStoresWhatIsShown()
{
    m_doc->m_config.SetTank(0, 4, 2500750);
    m_doc->m_config.SetTank(1, 2, 777);
    CTankAssignmentDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CTankAssignmentDlg::configurationCommitted);
    dlg.show();

    // Tank 1: "Unassigned" and a typed 000012.500.
    Grade(dlg, 1)->setCurrentIndex(0);
    CMSMask* field = Volume(dlg, 1);
    field->setFocus();
    // Delete blanks the digits, then typing starts at position 0. Nine digits fill the field
    // because the cursor passes over the point: 000012500 becomes 000012.500.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    field->setCursorPosition(0);
    QTest::keyClicks(field, QStringLiteral("000012500"));
    QCOMPARE(field->GetText(), QStringLiteral("000012.500"));
    // Tank 2: another grade, its digits all deleted.
    Grade(dlg, 2)->setCurrentIndex(5);
    Volume(dlg, 2)->selectAll();
    QTest::keyClick(Volume(dlg, 2), Qt::Key_Delete);

    ClickOk(dlg);

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Both start values differ from what is expected, so a GetTank() that wrote nothing would be
    // noticed.
    int product = -1;
    std::uint32_t volume = 1;
    m_doc->m_config.GetTank(0, product, volume);
    QCOMPARE(product, 0);
    QCOMPARE(volume, 12500u);
    m_doc->m_config.GetTank(1, product, volume);
    QCOMPARE(product, 5);
    QCOMPARE(volume, 0u);
    QVERIFY(m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 1);
    QCOMPARE(committed.count(), 1);
    QVERIFY(m_messages->Shown().empty());
}

void TestTankAssignmentDlg::okWithoutChangesKeepsValuesThatDoNotFitTheMask()
{
    m_doc->m_config.SetTank(0, 1, 4294967295u);
    m_doc->m_config.SetTank(1, 9, 1000000000u);
    m_doc->m_config.SetTank(2, 8, 1u);
    // A copy, since the dialog works on this same document. The first two volumes are above
    // 999999.999 and product 9 has no entry in the box; storing the display naively could lose
    // them.
    const auto before = m_doc->m_config.tankAssignment;

    CTankAssignmentDlg dlg(*m_doc, *m_messages);
    ClickOk(dlg);

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    for (std::size_t tank = 0; tank < before.size(); ++tank) {
        QCOMPARE(m_doc->m_config.tankAssignment[tank].product, before[tank].product);
        QCOMPARE(m_doc->m_config.tankAssignment[tank].volume, before[tank].volume);
    }
    // OK asks for a sync even when no value was changed.
    QCOMPARE(m_doc->m_bNeedsSync, 1);
}

void TestTankAssignmentDlg::aVolumeBeyondTheRecordIsRefusedAtItsField()
{
    m_doc->m_config.SetTank(2, 1, 4294967295u);
    CTankAssignmentDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CTankAssignmentDlg::configurationCommitted);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // A valid change on another tank, made to prove that a refusal stores nothing: product 0 of
    // the first record is checked at the end.
    Grade(dlg, 1)->setCurrentIndex(2);

    CMSMask* field = Volume(dlg, 3);
    field->setFocus();
    // Without a selection the 9 overwrites just the leading 4. The result stands for 9294967295,
    // above the 32-bit limit of 4294967295.
    field->deselect();
    field->setCursorPosition(0);
    QTest::keyClicks(field, QStringLiteral("9"));
    QCOMPARE(field->GetText(), QStringLiteral("9294967.295"));
    // Focus is moved away so that finding it on tank 3 afterwards shows that the dialog put it
    // there.
    Volume(dlg, 1)->setFocus();
    ClickOk(dlg);

    QCOMPARE(m_messages->Texts(),
             std::vector<std::string>{"The volume of tank 3 is too large. The largest volume is 4294967.295."});
    QCOMPARE(m_messages->Shown().front().icon, orvo::MessageIcon::kError);
    QVERIFY(dlg.isVisible());
    QVERIFY(field->hasFocus());
    QCOMPARE(committed.count(), 0);
    QVERIFY(!m_doc->IsModified());
    QCOMPARE(m_doc->m_config.tankAssignment[0].product, 0);
    QCOMPARE(m_doc->m_config.tankAssignment[2].volume, 4294967295u);
}

void TestTankAssignmentDlg::cancelChangesNothing()
{
    m_doc->m_config.SetTank(4, 3, 2500750);
    const auto before = m_doc->m_config.tankAssignment;
    CTankAssignmentDlg dlg(*m_doc, *m_messages);
    QSignalSpy committed(&dlg, &CTankAssignmentDlg::configurationCommitted);
    for (int tank = 1; tank <= 8; ++tank) {
        // Tank 5 goes from grade 3 to grade 5 here, so a Cancel that stored the display would be
        // caught.
        Grade(dlg, tank)->setCurrentIndex(tank);
        Volume(dlg, tank)->SetText(QStringLiteral("000123.456"));
    }

    dlg.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();

    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    for (std::size_t tank = 0; tank < before.size(); ++tank) {
        QCOMPARE(m_doc->m_config.tankAssignment[tank].product, before[tank].product);
        QCOMPARE(m_doc->m_config.tankAssignment[tank].volume, before[tank].volume);
    }
    QVERIFY(!m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

QTEST_MAIN(TestTankAssignmentDlg)
#include "test_tank_assignment_dlg.moc"
