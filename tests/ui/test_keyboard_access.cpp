// Every dialog can be worked from the keyboard: each button and each labelled field has a
// mnemonic, no two in one dialog share a letter, and every value label reads its value.
#include "support/fake_console_link.h"
#include "support/scripted_messages.h"
#include "support_modal.h"
#include "support_ui.h"

#include "model/console_config.h"
#include "operation/about_orvo_dlg.h"
#include "operation/connect_choice_dlg.h"
#include "operation/link_controller.h"
#include "operation/operation_log.h"
#include "settings/program_settings.h"
#include "support/widget_lookup.h"
#include "ui/about_dlg.h"
#include "ui/changes_made_dlg.h"
#include "ui/create_system_dlg.h"
#include "ui/dialogs/blend_ratios_dlg.h"
#include "ui/dialogs/console_setup_dlg.h"
#include "ui/dialogs/copy_pump_data_dlg.h"
#include "ui/dialogs/date_time_dlg.h"
#include "ui/dialogs/dialog_sizing.h"
#include "ui/dialogs/keypad_setup_dlg.h"
#include "ui/dialogs/passwords_dlg.h"
#include "ui/dialogs/price_assignment_dlg.h"
#include "ui/dialogs/product_names_dlg.h"
#include "ui/dialogs/pump_setup_dlg.h"
#include "ui/dialogs/receipt_header_dlg.h"
#include "ui/dialogs/tank_assignment_dlg.h"
#include "ui/history_dlg.h"
#include "ui/program_settings_dlg.h"
#include "ui/system_edit_dlg.h"
#include "ui/text_viewer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTest>

#include <functional>
#include <memory>

using namespace orvo;
using namespace orvo::ui;

namespace {

// Buttons that Enter and Escape already press.
bool PressedByEnterOrEscape(const QString& text)
{
    // The texts are compared exactly, so a button labelled "&Cancel" or "&Close" is not excused
    // and takes part in the check for shared letters.
    return text == QLatin1String("OK") || text == QLatin1String("&OK") || text == QLatin1String("Cancel") ||
           text == QLatin1String("Close");
}

// Controls that cannot have a mnemonic of their own: ten digits do not reach sixteen pumps.
bool ExemptFromMnemonic(const QString& dialog, const QString& objectName)
{
    // The exemption holds for Copy Pump Data alone; a box with the same object name in another
    // dialog still needs a mnemonic.
    static const QStringList copyPumps{"pump11Check", "pump12Check", "pump13Check",
                                       "pump14Check", "pump15Check", "pump16Check"};
    return dialog == QLatin1String("Copy Pump Data") && copyPumps.contains(objectName);
}

// The mnemonic letter of a text ("Save &As..." gives 'a'); a null QChar without one.
QChar Mnemonic(const QString& text)
{
    // The loop stops one short of the end, so looking at the next character stays in range and a
    // trailing "&" does not count as a marker.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) continue;
        // "&&" stands for a literal ampersand, so both characters are skipped. In "A && &B" the
        // pair at 2 and 3 is passed over and the marker at 5 gives 'b'.
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower case, because Alt with a letter ignores its case: "&Save" and "Re&set" must count
        // as the same key.
        return text.at(i + 1).toLower();
    }
    return {};
}

// Fills the viewer slot of the services and reports success without showing anything.
class NoViewer : public TextViewer {
public:
    bool Show(const QString&) override { return true; }
};

// Owns everything the dialogs refer to, so it has to outlive them: the tests declare it before the
// dialog, which is then destroyed first. The controller is the last member and so goes before the
// document, messages and log it was built with.
struct Fixture {
    COrvoConfigureDoc doc;
    test::ScriptedMessages messages;
    test::ScriptedFileDialogs files;
    test::FakeConsoleLink link;
    NoViewer viewer;
    OperationLog log;
    ProgramSettings settings{0, "COM1", "/tmp"};
    std::unique_ptr<LinkController> controller;

    SystemEditServices Services()
    {
        return {doc, messages, files, link, viewer, [] {}, {}};
    }
};

using Factory = std::function<std::unique_ptr<QDialog>(Fixture&)>;

// The table behind the three data-driven tests: the key names the test row and the factory builds
// the dialog from a fixture. A dialog is covered by those tests only if it has an entry here. A
// name that is not a key would give an empty function, which throws when called; the rows are made
// from the keys, so that does not arise.
const QMap<QString, Factory>& Dialogs()
{
    static const QMap<QString, Factory> dialogs{
        {"Tank Assignment", [](Fixture& f) { return std::make_unique<CTankAssignmentDlg>(f.doc, f.messages); }},
        {"Product Names", [](Fixture& f) { return std::make_unique<CProductNamesDlg>(f.doc, f.messages); }},
        {"Blend Ratios", [](Fixture& f) { return std::make_unique<CBlendRatiosDlg>(f.doc, f.messages); }},
        {"Price Assignment", [](Fixture& f) { return std::make_unique<CPriceAssignmentDlg>(f.doc, f.messages); }},
        {"Pump Setup", [](Fixture& f) { return std::make_unique<CPumpSetupDlg>(f.doc, f.messages, nullptr); }},
        {"Copy Pump Data", [](Fixture&) { return std::make_unique<CCopyPumpDataDlg>(0, nullptr); }},
        {"Receipt Header", [](Fixture& f) { return std::make_unique<CReceiptHeaderDlg>(f.doc, f.messages); }},
        {"Console Setup",
         [](Fixture& f) { return std::make_unique<CConsoleSetupDlg>(f.doc, f.messages, nullptr); }},
        {"Keypad Setup", [](Fixture& f) { return std::make_unique<CKeypadSetupDlg>(f.doc, f.messages); }},
        {"Passwords", [](Fixture& f) { return std::make_unique<CPasswordsDlg>(f.doc, f.messages, f.link); }},
        {"Date and Time", [](Fixture& f) { return std::make_unique<CDateTimeDlg>(f.doc, f.messages, f.link); }},
        {"System Edit", [](Fixture& f) { return std::make_unique<CSystemEditDlg>(f.Services()); }},
        {"Changes Made", [](Fixture& f) { return std::make_unique<CChangesMadeDlg>(f.Services()); }},
        {"Create System",
         [](Fixture& f) { return std::make_unique<CCreateSystemDlg>(f.doc, f.messages, f.files, f.settings); }},
        {"History", [](Fixture& f) { return std::make_unique<CHistoryDlg>(f.doc, std::string(), f.messages); }},
        {"Program Settings",
         [](Fixture& f) {
             return std::make_unique<CProgramSettingsDlg>(f.settings, SettingsScope(), PortServices{}, f.messages,
                                                          f.files);
         }},
        {"Connect Choice",
         [](Fixture& f) {
             // The dialog takes the controller by reference, so the fixture keeps it alive after
             // this factory returns.
             f.controller = std::make_unique<LinkController>(f.doc, f.messages, f.log, nullptr);
             return std::make_unique<CConnectChoiceDlg>(*f.controller);
         }},
        {"About Orvo Configure", [](Fixture&) { return std::make_unique<CAboutDlg>(); }},
        {"About Orvo", [](Fixture& f) { return std::make_unique<CAboutOrvoDlg>(f.doc.m_config); }},
    };
    return dialogs;
}

// Gives one row per dialog. QMap keeps its keys sorted, so the rows run in alphabetical order and
// not in the order of the table.
void AddDialogRows()
{
    QTest::addColumn<QString>("dialog");
    for (const QString& name : Dialogs().keys()) QTest::newRow(qPrintable(name)) << name;
}

}  // namespace

class TestKeyboardAccess : public QObject {
    Q_OBJECT
private slots:
    void everyButtonAndLabelledFieldHasItsOwnMnemonic_data() { AddDialogRows(); }
    // Gathers the texts of buttons, labels with a buddy and checkable group boxes, and files each
    // one under its letter or in the list of those without one. Both lists are complete before
    // they are checked, so a failure names every offender in the dialog.
    void everyButtonAndLabelledFieldHasItsOwnMnemonic()
    {
        QFETCH(QString, dialog);
        Fixture fixture;
        std::unique_ptr<QDialog> shown = Dialogs().value(dialog)(fixture);
        QStringList missing;
        QMap<QChar, QStringList> users;
        // Sorts one control by the letter in its text; "what" is how the control appears in the
        // failure message.
        auto note = [&](const QString& text, const QString& what) {
            const QChar key = Mnemonic(text);
            if (key.isNull())
                missing << what;
            else
                users[key] << what;
        };
        for (QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty() || PressedByEnterOrEscape(button->text())) continue;
            if (ExemptFromMnemonic(dialog, button->objectName())) continue;
            // The arrows and scroll buttons inside other controls have no text of their own.
            if (button->parentWidget() != nullptr && button->parentWidget()->inherits("QAbstractSpinBox"))
                continue;
            note(button->text(), button->objectName() + " \"" + button->text() + "\"");
        }
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            // A label passes its mnemonic on to its buddy, so without a buddy there is nothing to
            // reach. Such labels are left to valueLabelsReadTheirValue.
            if (label->buddy() == nullptr) continue;
            note(label->text(), label->buddy()->objectName() + " \"" + label->text() + "\"");
        }
        for (QGroupBox* group : shown->findChildren<QGroupBox*>()) {
            // The title of a checkable group box works like a check box and needs a letter; a
            // plain group title is only a heading.
            if (group->isCheckable()) note(group->title(), group->objectName());
        }
        QVERIFY2(missing.isEmpty(), qPrintable("without a mnemonic: " + missing.join(", ")));
        QStringList clashes;
        // More than one user of a letter is a clash: "&Save" and "&Send" both land under 's' and
        // are reported together.
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            if (it.value().size() > 1) clashes << QString(it.key()) + ": " + it.value().join(" / ");
        QVERIFY2(clashes.isEmpty(), qPrintable("shared mnemonics: " + clashes.join("; ")));
    }

    // Alt+B in Product Names opens Blend Ratios; it no longer types a "b" into the focused name.
    void altBInProductNamesOpensBlendRatios()
    {
        Fixture fixture;
        // By its title Blend Ratios is for one pump maker only, so that maker is set before the
        // dialog is built.
        fixture.doc.m_config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
        CProductNamesDlg dialog(fixture.doc, fixture.messages);
        dialog.show();
        // Shortcuts go to the active window, so the key must not be sent before the dialog has
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QComboBox* first = orvo::test::Child<QComboBox>(dialog, "productBox1");
        const QString before = first->currentText();
        first->setFocus();
        test::ModalWatcher watcher;
        QString opened;
        // Armed before the key press, because a modal dialog may run its own event loop inside it.
        // Rejecting the dialog ends that loop; without it the test would hang. The title is read
        // first, while the dialog is still open.
        watcher.Then([&opened](QDialog* shown) {
            opened = shown->windowTitle();
            shown->reject();
        });
        // The key goes to the line edit inside the combo box, the very widget that would take the
        // "b" as typed text. The unchanged text at the end shows that it did not.
        QTest::keyClick(first->lineEdit(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(opened, QString("Blend Ratios - TOKHEIM ONLY"));
        QCOMPARE(first->currentText(), before);
    }

    // No dialog opens narrower than its title.
    void dialogsAreAsWideAsTheirTitle_data() { AddDialogRows(); }
    void dialogsAreAsWideAsTheirTitle()
    {
        QFETCH(QString, dialog);
        // Installed before the dialog is built and shown. It runs once for each row, so installing
        // it repeatedly has to be harmless.
        TitleFitter::Install();
        Fixture fixture;
        std::unique_ptr<QDialog> shown = Dialogs().value(dialog)(fixture);
        shown->show();
        // The width is measured only after the window is on screen, since layout and fitting can
        // still change it while it is being shown.
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QFont caption = QApplication::font("QMdiSubWindowTitleBar");
        caption.setBold(true);
        // The limit is the width of the title in the bold caption font plus a fixed 60 pixels: a
        // title of 200 pixels needs a dialog at least 260 wide.
        QVERIFY2(shown->width() >= QFontMetrics(caption).horizontalAdvance(shown->windowTitle()) + 60,
                 qPrintable(QString::number(shown->width())));
    }

    // A value label is read by its value; its caption, if any, is the description.
    void valueLabelsReadTheirValue_data() { AddDialogRows(); }
    // Asks the accessibility interface for the name of every label without a buddy and expects the
    // displayed text in it. Labels with a buddy are captions of another control and are skipped.
    void valueLabelsReadTheirValue()
    {
        QFETCH(QString, dialog);
        Fixture fixture;
        std::unique_ptr<QDialog> shown = Dialogs().value(dialog)(fixture);
        QStringList hidden;
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) continue;
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(label);
            QVERIFY(access != nullptr);
            const QString name = access->text(QAccessible::Name);
            QString plain = label->text();
            // The accessible name does not carry the mnemonic marker, so it is taken out of the
            // text before the two are compared.
            plain.remove(QLatin1Char('&'));
            // An empty value label (a device not yet chosen) must not read a caption either.
            const bool readsValue = plain.isEmpty() ? label->accessibleName().isEmpty()
                                                    : name.contains(plain.trimmed());
            // The name may hold more than the value, since the check above asks for containment
            // and not equality. Offenders are collected so that one failure lists them all.
            if (!readsValue) hidden << label->objectName() + " reads \"" + name + "\"";
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(", ")));
    }
};

QTEST_MAIN(TestKeyboardAccess)
#include "test_keyboard_access.moc"
