// Program settings through the real settings scope, with the configuration folder pointed at a
// temporary directory before anything reads it.
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace orvo;

class TestProgramSettings : public QObject {
    Q_OBJECT
public:
    // Takes the folder that main() puts in the environment, so a test can work out the full path
    // of the settings file.
    explicit TestProgramSettings(const QString& configHome) : m_configHome(configHome) {}

private slots:
    // Empties the file before each test, so the defaults are really seen as missing values.
    void init()
    {
        auto settings = SettingsScope().Open();
        settings->clear();
        settings->sync();
    }

    void missingValuesTakeDefaults()
    {
        auto settings = SettingsScope().Open();
        const ProgramSettings values = LoadProgramSettings(*settings);
        QCOMPARE(values.modemIndex, 0);
        QCOMPARE(values.serialPort, std::string("COM1"));
        // The documents folder differs between machines, so the expected value comes from Qt. It
        // is checked for being empty first, or two empty strings would pass as equal.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(!documents.isEmpty());
        QCOMPARE(QString::fromStdString(values.defaultDirectory), documents);
    }

    void roundTripLandsInTheUsersConfigFolder()
    {
        // A modem index of -1 is a real value and must survive the round trip; treating it as
        // missing would turn it into the default 0.
        ProgramSettings saved{-1, "COM10", "/srv/stations"};
        saved.dialling = DiallingRules{"44", "20", "0", "00"};
        SaveProgramSettings(*SettingsScope().Open(), saved);

        // QSettings builds the path from the organisation as folder and the application as file
        // name. This shows that the redirection works and the test does not write elsewhere.
        const QString file = m_configHome + "/Quillon Works, Inc/Orvo Configure.conf";
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));

        auto settings = SettingsScope().Open();
        const ProgramSettings loaded = LoadProgramSettings(*settings);
        QCOMPARE(loaded.modemIndex, -1);
        QCOMPARE(loaded.serialPort, std::string("COM10"));
        QCOMPARE(loaded.defaultDirectory, std::string("/srv/stations"));
        QVERIFY(loaded.dialling == saved.dialling);
        // The values keep the names other tools of the station expect.
        settings->beginGroup("Settings");
        // These keys are relative to the group opened just above on the same object that was
        // loaded from, so LoadProgramSettings must not leave a group open, or the lookups would go
        // one level too deep.
        QCOMPARE(settings->value("Modem").toInt(), -1);
        QCOMPARE(settings->value("SerialPort").toString(), QString("COM10"));
        QCOMPARE(settings->value("Default Directory").toString(), QString("/srv/stations"));
        QCOMPARE(settings->value("Country Code").toString(), QString("44"));
        QCOMPARE(settings->value("Area Code").toString(), QString("20"));
        QCOMPARE(settings->value("Long Distance Prefix").toString(), QString("0"));
        QCOMPARE(settings->value("International Prefix").toString(), QString("00"));
    }

    void sendChangesOnlyIsOffUntilStored()
    {
        QCOMPARE(LoadProgramSettings(*SettingsScope().Open()).sendChangesOnly, false);
        // This choice has a save function of its own, and SaveProgramSettings leaves it alone.
        // That is why the stale false saved below does not replace the stored true.
        SaveSendChangesOnly(*SettingsScope().Open(), true);
        auto settings = SettingsScope().Open();
        ProgramSettings values = LoadProgramSettings(*settings);
        QCOMPARE(values.sendChangesOnly, true);
        QCOMPARE(settings->value("Settings/Send Changes Only").toBool(), true);
        // A copy of the settings saved later does not put back an older choice.
        values.sendChangesOnly = false;
        SaveProgramSettings(*settings, values);
        QCOMPARE(LoadProgramSettings(*SettingsScope().Open()).sendChangesOnly, true);
    }

    // Text that is no number gives the same index as a missing value, so loading does not fail on
    // it.
    void unreadableModemFallsBackToZero()
    {
        auto settings = SettingsScope().Open();
        settings->setValue("Settings/Modem", "first");
        QCOMPARE(LoadProgramSettings(*settings).modemIndex, 0);
    }

    void separateScopeDoesNotTouchTheUsersSettings()
    {
        SaveProgramSettings(*SettingsScope().Open(), {2, "COM3", "/a"});
        // Same organisation but another application name, which gives a separate file. The save of
        // COM7 must therefore leave COM3 in the default scope.
        SettingsScope other(SettingsScope::kOrganisation, "Orvo Configure Scratch");
        SaveProgramSettings(*other.Open(), {5, "COM7", "/b"});
        QCOMPARE(LoadProgramSettings(*SettingsScope().Open()).serialPort, std::string("COM3"));
        // init() clears just the default scope, so the scratch values are removed here.
        other.Open()->clear();
    }

private:
    QString m_configHome;
};

int main(int argc, char** argv)
{
    // Declared first so that the folder outlives the application and the tests that write into it.
    orvo::test::TempFolder home;
    if (!home.isValid()) return 1;
    // QSettings and QStandardPaths read these once, so they are set before the application.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QCoreApplication app(argc, argv);
    // Must be the same path as the one put in the environment above, or the check for the file
    // looks in the wrong place.
    TestProgramSettings test(home.path() + "/config");
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_settings.moc"
