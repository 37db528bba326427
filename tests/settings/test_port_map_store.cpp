// The port map in the settings file: stable COM numbers across runs, natural order, by-id names.
#include "link/port_map.h"
#include "settings/port_map_store.h"
#include "settings/serial_port_discovery.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace orvo;

class TestPortMapStore : public QObject {
    Q_OBJECT

private slots:
    // Starts each test with an empty file and no installed store. InstallPortMap leaves its store
    // in place for the whole process, so without the reset one test's store would still be current
    // in the next.
    void init()
    {
        auto settings = SettingsScope().Open();
        settings->clear();
        settings->sync();
        SetPortMapStore(nullptr);
    }

    // The first run gives COM1 and COM2 in list order. In the second, usb-A is gone but keeps
    // COM1, ttyS0 stays on COM2, and the new ttyACM0 gets COM3, not the number of the absent
    // device.
    void numbersStayAcrossRuns()
    {
        InstallPortMap({"/dev/serial/by-id/usb-A", "/dev/ttyS0"});
        // A later run with one device gone and one new: nobody moves.
        auto store = InstallPortMap({"/dev/ttyS0", "/dev/ttyACM0"});
        // Installing also makes the store current, and it must be the very same object, hence the
        // pointer comparison.
        QCOMPARE(CurrentPortMapStore().get(), store.get());

        auto settings = SettingsScope().Open();
        QCOMPARE(settings->value("Ports/COM1").toString(), QString("/dev/serial/by-id/usb-A"));
        QCOMPARE(settings->value("Ports/COM2").toString(), QString("/dev/ttyS0"));
        QCOMPARE(settings->value("Ports/COM3").toString(), QString("/dev/ttyACM0"));
        QCOMPARE(ResolvePortName("COM3", store.get()), std::string("/dev/ttyACM0"));
    }

    // The file holds 1000 ports, but loading stops at 256 with a warning and still succeeds, so an
    // oversized file does not leave the user without ports.
    void aPortMapOfThousandsIsCapped()
    {
        {
            auto settings = SettingsScope().Open();
            for (int n = 1; n <= 1000; ++n) settings->setValue(QStringLiteral("Ports/COM%1").arg(n), "/dev/x");
        }
        PortMapSettingsStore store;
        std::vector<PortBinding> bindings;
        // Has to stand before Load, which logs the warning; the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 256 ports"));
        QVERIFY(store.Load(bindings));
        QCOMPARE(bindings.size(), std::size_t{256});
    }

    // COM1 and COM3 are taken, so the new device fills the gap at COM2 instead of going to COM4.
    // Devices missing from the list passed in still hold their numbers.
    void newDeviceTakesTheLowestFreeNumber()
    {
        {
            auto settings = SettingsScope().Open();
            settings->setValue("Ports/COM1", "/dev/ttyS0");
            settings->setValue("Ports/COM3", "/dev/ttyS2");
        }
        PortMapSettingsStore store;
        QVERIFY(RefreshPortMap(store, {"/dev/ttyUSB0"}));
        QCOMPARE(SettingsScope().Open()->value("Ports/COM2").toString(), QString("/dev/ttyUSB0"));
    }

    // Sorting as text would put COM10 before COM2, so the order has to come from the number.
    // "bench" is left out because it is not a COM name.
    void listsComNamesInNumberOrder()
    {
        {
            auto settings = SettingsScope().Open();
            settings->setValue("Ports/COM10", "/dev/a");
            settings->setValue("Ports/COM2", "/dev/b");
            settings->setValue("Ports/COM1", "/dev/c");
            settings->setValue("Ports/bench", "/dev/d");
            settings->setValue("Ports/COM4", "");  // an empty binding is no port
        }
        PortMapSettingsStore store;
        std::vector<std::string> names;
        QCOMPARE(EnumerateSerialPorts(store,
                                      [&](const std::string& n) {
                                          names.push_back(n);
                                          return true;
                                      }),
                 0);
        QCOMPARE(names, (std::vector<std::string>{"COM1", "COM2", "COM10"}));
    }

    // The second save must remove COM1, not just add to the group. "bad/name" is not kept:
    // QSettings takes a slash in a key as a group separator, so it could not be read back as one
    // name.
    void saveReplacesTheWholeGroup()
    {
        PortMapSettingsStore store;
        QVERIFY(store.Save({{"COM1", "/dev/x"}, {"COM2", "/dev/y"}}));
        QVERIFY(store.Save({{"COM2", "/dev/y"}, {"bad/name", "/dev/z"}}));
        std::vector<PortBinding> loaded;
        QVERIFY(store.Load(loaded));
        QCOMPARE(loaded, (std::vector<PortBinding>{{"COM2", "/dev/y"}}));
    }

    void stableNameIsTheByIdLink()
    {
        orvo::test::TempFolder dir;
        QVERIFY(dir.isValid());
        const QString device = dir.filePath("ttyFake0");
        // Opening for writing creates the empty file, and the temporary QFile closes it again at
        // once. Plain files are enough, as the lookup only has to match a link to its target.
        QFile(device).open(QIODevice::WriteOnly);
        QFile(dir.filePath("ttyFake1")).open(QIODevice::WriteOnly);
        QDir().mkpath(dir.filePath("by-id"));
        // QFile::link takes the target first and the name of the link second.
        QVERIFY(QFile::link(device, dir.filePath("by-id/usb-Maker_Cable_123-if00-port0")));
        QCOMPARE(StableDeviceName(device, dir.filePath("by-id")),
                 dir.filePath("by-id/usb-Maker_Cable_123-if00-port0").toStdString());
        // No link in by-id points to this file, so its own path comes back unchanged.
        QCOMPARE(StableDeviceName(dir.filePath("ttyFake1"), dir.filePath("by-id")),
                 dir.filePath("ttyFake1").toStdString());
        // A device that does not exist is also returned as given, not as an empty string.
        QCOMPARE(StableDeviceName("/dev/orvo-missing", dir.filePath("by-id")), std::string("/dev/orvo-missing"));
    }
};

int main(int argc, char** argv)
{
    orvo::test::TempFolder home;
    if (!home.isValid()) return 1;
    // Points the settings at the temporary folder before they are opened, since init() clears
    // whatever file it finds.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QCoreApplication app(argc, argv);
    TestPortMapStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_port_map_store.moc"
