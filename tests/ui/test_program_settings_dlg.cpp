// The Program Settings dialog: what it lists and selects, the OK rules for the default folder,
// Add Port, Browse and Cancel.
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/program_settings_dlg.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

// Keeps the port map in memory. Save replaces the bindings, so a test can read back what the
// dialog added.
class FakePortMap : public PortMapStore {
public:
    std::vector<PortBinding> bindings;
    bool readable = true;
    bool Load(std::vector<PortBinding>& out) override
    {
        // On failure the output vector is left as the caller passed it.
        if (!readable) return false;
        out = bindings;
        return true;
    }
    bool Save(const std::vector<PortBinding>& in) override
    {
        bindings = in;
        return true;
    }
};

// Supplies the modem list from memory, and the ports as well when a test links a port map to it.
class FakeModems : public ModemListStore {
public:
    std::vector<ModemEntry> entries;
    bool LoadModems(std::optional<std::vector<ModemEntry>>& out) override
    {
        // Assigning the vector gives the optional a value even when the vector is empty, so "no
        // modems" arrives as an empty list and not as a missing one.
        out = entries;
        return true;
    }
    // Set: the ports of that map, as the program's store gives them.
    FakePortMap* ports = nullptr;
    std::vector<PortBinding> Ports() override
    {
        // Reads the linked map at call time, so a port added while the dialog is open is in the
        // next answer.
        return ports != nullptr ? ports->bindings : std::vector<PortBinding>{};
    }
};

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

// The fakes, the settings and the message recorder are members that init resets before each test.
// A test adjusts them first and then calls Dialog, because the lists are checked straight after
// construction, without showing the window.
class TestProgramSettingsDlg : public QObject {
    Q_OBJECT

    std::unique_ptr<orvo::test::TempFolder> m_dir;
    ScriptedMessages m_messages;
    ScriptedFileDialogs m_files;
    FakePortMap m_ports;
    FakeModems m_modems;
    std::vector<std::string> m_discovered;
    // The dialog writes accepted choices back into this object as well as into the settings store,
    // so tests compare both this and Stored().
    ProgramSettings m_settings;

    std::unique_ptr<CProgramSettingsDlg> Dialog()
    {
        // The services point at the members of this class, and the lambda reads m_discovered when
        // it is called, not when it is made.
        PortServices services{&m_ports, &m_modems, [this] { return m_discovered; }};
        return std::make_unique<CProgramSettingsDlg>(m_settings, SettingsScope(), services, m_messages, m_files);
    }
    static QComboBox* Ports(QDialog& d) { return orvo::test::Child<QComboBox>(d, "serialPortCombo"); }
    static QComboBox* Modems(QDialog& d) { return orvo::test::Child<QComboBox>(d, "modemCombo"); }
    static QLineEdit* Folder(QDialog& d) { return orvo::test::Child<QLineEdit>(d, "defaultDirectoryEdit"); }
    // Opens the scope anew on each call, so it reports what was stored and not what the dialog
    // holds.
    static ProgramSettings Stored() { return LoadProgramSettings(*SettingsScope().Open()); }

private slots:
    void init()
    {
        m_dir = std::make_unique<orvo::test::TempFolder>();
        QVERIFY(m_dir->isValid());
        SettingsScope().Open()->clear();
        m_messages.Clear();
        m_files = {};
        // Assigning a fresh object also turns readable back on after the test that switches it
        // off.
        m_ports = {};
        // COM10 stands before COM1 on purpose: sorting by text or by number would put COM1 first,
        // so a sorted list would fail the order checks.
        m_ports.bindings = {{"COM10", "/dev/ttyUSB1"}, {"COM1", "/dev/ttyS0"}};
        m_modems.entries.assign(2, ModemEntry{});
        m_modems.entries[0].name = "Desk modem";
        m_modems.entries[1].name = "Spare modem";
        m_discovered.clear();
        m_settings = {1, "COM1", m_dir->path().toStdString()};
        // Memory and store start out equal: second modem, COM1, the temporary folder. A later
        // difference comes from the test or the dialog.
        SaveProgramSettings(*SettingsScope().Open(), m_settings);
    }

    void listsPortsInMapOrderAndSelectsTheSavedOne_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << "COM1"
                              << "COM1"
                              << "/dev/ttyS0";
        QTest::newRow("COM10") << "COM10"
                               << "COM10"
                               << "/dev/ttyUSB1";
        QTest::newRow("letter case ignored") << "com1"
                                             << "COM1"
                                             << "/dev/ttyS0";
        // A saved port that is not in the map leaves the box without a selection, so its text and
        // the device label are both empty.
        QTest::newRow("unknown port") << "COM7"
                                      << ""
                                      << "";
    }
    void listsPortsInMapOrderAndSelectsTheSavedOne()
    {
        QFETCH(QString, saved);
        QFETCH(QString, selected);
        QFETCH(QString, device);
        // Changed in memory only. The dialog takes its starting values from the object it is
        // given, not from the store.
        m_settings.serialPort = saved.toStdString();
        auto dialog = Dialog();
        QCOMPARE(Items(Ports(*dialog)), (QStringList{"COM10", "COM1"}));
        QCOMPARE(Ports(*dialog)->currentText(), selected);
        QCOMPARE(orvo::test::Child<QLabel>(*dialog, "portDeviceLabel")->text(), device);
    }

    void everyFieldHasItsLabel()
    {
        auto dialog = Dialog();
        QCOMPARE(test::ControlsWithoutLabel(*dialog), QStringList());
    }

    // ttyACM0 is dropped although it has a device, while com3 passes because letter case does not
    // matter. It keeps its own spelling in the list.
    void nameThatIsNoComNameIsNotListed()
    {
        m_ports.bindings.push_back({"ttyACM0", "/dev/ttyACM0"});
        m_ports.bindings.push_back({"com3", "/dev/ttyS3"});
        auto dialog = Dialog();
        QCOMPARE(Items(Ports(*dialog)), (QStringList{"COM10", "COM1", "com3"}));
    }

    void newDevicesGetAComNameBeforeListing()
    {
        // /dev/ttyS0 is already bound to COM1 and gets no second name. The other path is new and
        // takes the lowest free number: 1 and 10 are in use, so it becomes COM2.
        m_discovered = {"/dev/ttyS0", "/dev/serial/by-id/usb-FTDI-if00"};
        auto dialog = Dialog();
        QCOMPARE(Items(Ports(*dialog)), (QStringList{"COM10", "COM1", "COM2"}));
    }

    void selectsTheModemAtItsIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("selected");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 1;
        // With two modems the valid indexes are 0 and 1. Both 5 and -1 end as -1, no selection,
        // and are not moved to a valid entry.
        QTest::newRow("beyond the list") << 5 << -1;
        QTest::newRow("none") << -1 << -1;
    }
    void selectsTheModemAtItsIndex()
    {
        QFETCH(int, index);
        QFETCH(int, selected);
        m_settings.modemIndex = index;
        auto dialog = Dialog();
        QCOMPARE(Items(Modems(*dialog)), (QStringList{"Desk modem", "Spare modem"}));
        QCOMPARE(Modems(*dialog)->currentIndex(), selected);
    }

    // Picks values that differ from those of init, so each stored field shows that OK wrote it.
    // Port index 0 is COM10, as the list keeps map order.
    void okStoresTheChoices()
    {
        auto dialog = Dialog();
        Modems(*dialog)->setCurrentIndex(0);
        Ports(*dialog)->setCurrentIndex(0);
        // The folder does not exist yet, so OK has to create it. The slash added below must be
        // gone from the stored value.
        const QString folder = m_dir->filePath("systems");
        Folder(*dialog)->setText(folder + "/");
        orvo::test::Child<QPushButton>(*dialog, "okButton")->click();

        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(m_messages.Shown().empty());
        QVERIFY(QFileInfo(folder).isDir());
        for (const ProgramSettings& values : {m_settings, Stored()}) {
            QCOMPARE(values.modemIndex, 0);
            QCOMPARE(values.serialPort, std::string("COM10"));
            QCOMPARE(QString::fromStdString(values.defaultDirectory), folder);
        }
    }

    // The root is the exception because stripping its only slash would leave an empty path. "//"
    // therefore shrinks to "/" and not to nothing.
    void trailingSlashesGoExceptTheRoot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("one") << "/data/"
                             << "/data";
        QTest::newRow("several") << "/data//"
                                 << "/data";
        QTest::newRow("none") << "/data"
                              << "/data";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("double root") << "//"
                                     << "/";
    }
    void trailingSlashesGoExceptTheRoot()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // Calls the function directly, so no folder such as /data has to exist or be created.
        QCOMPARE(WithoutTrailingSlashes(text), stored);
    }

    void folderThatCannotBeCreatedIsRefused_data()
    {
        QTest::addColumn<QString>("relative");
        // OK creates the last level of a path only: "systems" inside an existing folder works in
        // okStoresTheChoices, but "missing/child" is refused because its parent does not exist.
        QTest::newRow("parent missing") << "missing/child";
        QTest::newRow("a file") << "plain.txt";
        QTest::newRow("empty") << "";
    }
    void folderThatCannotBeCreatedIsRefused()
    {
        QFETCH(QString, relative);
        QFile file(m_dir->filePath("plain.txt"));
        // Opening for writing creates the plain file that the "a file" row then names as its
        // folder.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto dialog = Dialog();
        // Shown because the test checks that the dialog stays open after the refusal. A dialog
        // never shown would not be visible in either case.
        dialog->show();
        // The port is changed as well, so the checks below prove that a refused folder holds back
        // the other choices too.
        Ports(*dialog)->setCurrentIndex(0);
        // Joining an empty name to the temporary folder would give that existing folder, so the
        // empty row sets an empty text instead.
        Folder(*dialog)->setText(relative.isEmpty() ? QString() : m_dir->filePath(relative));
        orvo::test::Child<QPushButton>(*dialog, "okButton")->click();

        QVERIFY(dialog->isVisible());
        QCOMPARE(m_messages.Shown().size(), std::size_t(1));
        const Message shown = m_messages.Shown()[0];
        QCOMPARE(shown.text, std::string(kUnableToCreateDirectoryMessage));
        QCOMPARE(shown.title, std::string("Error"));
        QCOMPARE(shown.icon, MessageIcon::kError);
        QCOMPARE(m_settings.serialPort, std::string("COM1"));
        QCOMPARE(Stored().serialPort, std::string("COM1"));
        // The refusal must not leave a half-made path behind.
        QVERIFY(!QFileInfo::exists(m_dir->filePath("missing")));
    }

    // Changes all three fields before cancelling, then expects the values of init in memory and in
    // the store.
    void cancelChangesNothing()
    {
        auto dialog = Dialog();
        Modems(*dialog)->setCurrentIndex(0);
        Ports(*dialog)->setCurrentIndex(0);
        Folder(*dialog)->setText("/elsewhere");
        orvo::test::Child<QPushButton>(*dialog, "cancelButton")->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        for (const ProgramSettings& values : {m_settings, Stored()}) {
            QCOMPARE(values.modemIndex, 1);
            QCOMPARE(values.serialPort, std::string("COM1"));
            QCOMPARE(values.defaultDirectory, m_dir->path().toStdString());
        }
    }

    void noPortChosenKeepsThePreviousPort()
    {
        // COM7 is not in the map, so nothing is selected in the box. OK then keeps the old name
        // instead of storing an empty one.
        m_settings.serialPort = "COM7";
        auto dialog = Dialog();
        orvo::test::Child<QPushButton>(*dialog, "okButton")->click();
        QCOMPARE(Stored().serialPort, std::string("COM7"));
    }

    void browsePutsThePickedFolderInTheField()
    {
        auto dialog = Dialog();
        // One answer is queued for two clicks. The first click uses it up, and the second must
        // leave the field as it is.
        m_files.folderAnswers.push_back("/srv/stations");
        orvo::test::Child<QPushButton>(*dialog, "browseButton")->click();
        QCOMPARE(Folder(*dialog)->text(), QString("/srv/stations"));
        // The folder picker opens at the folder that was in the field before the first click.
        QCOMPARE(m_files.calls.at(0).start, m_dir->path());
        orvo::test::Child<QPushButton>(*dialog, "browseButton")->click();  // cancelled
        QCOMPARE(Folder(*dialog)->text(), QString("/srv/stations"));
    }

    void addPortBindsTheNextFreeName()
    {
        auto dialog = Dialog();
        // Replaces the question for a device path with a fixed answer, so no input window waits
        // for a user.
        dialog->SetDevicePathPrompt([](QWidget*) { return QString("/dev/pts/7"); });
        orvo::test::Child<QPushButton>(*dialog, "addPortButton")->click();
        QVERIFY(m_messages.Shown().empty());
        // COM1 and COM10 are taken, so the new port becomes COM2. It goes to the end of the map,
        // hence last in the list, and is selected with its device shown.
        QCOMPARE(Items(Ports(*dialog)), (QStringList{"COM10", "COM1", "COM2"}));
        QCOMPARE(Ports(*dialog)->currentText(), QString("COM2"));
        QCOMPARE(orvo::test::Child<QLabel>(*dialog, "portDeviceLabel")->text(), QString("/dev/pts/7"));
        QCOMPARE(m_ports.bindings.back(), (PortBinding{"COM2", "/dev/pts/7"}));
    }

    // Without modems of its own the list has one per port: a port just added is there at once.
    void addPortListsItsModemAtOnce()
    {
        m_modems.entries.clear();
        m_modems.ports = &m_ports;
        auto dialog = Dialog();
        // Two generated entries, for COM10 and COM1. The added port must come after them.
        const QStringList before = Items(Modems(*dialog));
        // The selection has to survive the refill of the list: index 1 still means the same modem,
        // because the new entry goes behind it.
        Modems(*dialog)->setCurrentIndex(1);
        dialog->SetDevicePathPrompt([](QWidget*) { return QString("/dev/pts/7"); });
        orvo::test::Child<QPushButton>(*dialog, "addPortButton")->click();
        // init does not reset this pointer, so it is cleared here, before the checks that could
        // leave the test early.
        m_modems.ports = nullptr;
        QCOMPARE(Items(Modems(*dialog)), before + QStringList{"Modem on COM2 (/dev/pts/7)"});
        QCOMPARE(Modems(*dialog)->currentIndex(), 1);
    }

    void addPortRefusesWhatIsNoDevicePath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("relative") << "ttyUSB0";
        // This path is absolute, so it is the line break alone that gets it refused.
        QTest::newRow("control character") << "/dev/tty\nUSB0";
    }
    void addPortRefusesWhatIsNoDevicePath()
    {
        QFETCH(QString, typed);
        auto dialog = Dialog();
        dialog->SetDevicePathPrompt([typed](QWidget*) { return typed; });
        orvo::test::Child<QPushButton>(*dialog, "addPortButton")->click();
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{kBadDevicePathMessage});
        // The two bindings from init are still there and nothing was added.
        QCOMPARE(m_ports.bindings.size(), std::size_t(2));
    }

    void unreadablePortMapLeavesTheListEmpty()
    {
        // A failed load gives an empty port list, and the dialog still opens without showing a
        // message.
        m_ports.readable = false;
        auto dialog = Dialog();
        QCOMPARE(Ports(*dialog)->count(), 0);
        QVERIFY(m_messages.Shown().empty());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, not in
// a header.
ORVO_UI_TEST_MAIN(TestProgramSettingsDlg)
#include "test_program_settings_dlg.moc"
