// The factory passwords come from the settings, with the built-in value as the default.

#include "model/console_config.h"
#include "settings/factory_passwords.h"
#include "support/temp_folder.h"

#include <QTest>

class TestFactoryPasswords : public QObject {
    Q_OBJECT

private slots:
    void settingsChooseTheDefaults_data();
    void settingsChooseTheDefaults();
};

// An invalid QVariant stands for a key that is absent. The malformed row has a letter in one
// password and three digits in the other; both fall back to the built-in value.
void TestFactoryPasswords::settingsChooseTheDefaults_data()
{
    QTest::addColumn<QVariant>("manager");
    QTest::addColumn<QVariant>("attendant");
    QTest::addColumn<QString>("expectedManager");
    QTest::addColumn<QString>("expectedAttendant");
    QTest::newRow("missing") << QVariant() << QVariant() << "8642"
                             << "8642";
    QTest::newRow("set") << QVariant("1357") << QVariant("0000") << "1357"
                         << "0000";
    QTest::newRow("malformed") << QVariant("12a4") << QVariant("123") << "8642"
                               << "8642";
}

void TestFactoryPasswords::settingsChooseTheDefaults()
{
    QFETCH(QVariant, manager);
    QFETCH(QVariant, attendant);
    QFETCH(QString, expectedManager);
    QFETCH(QString, expectedAttendant);
    orvo::test::TempFolder dir;
    QSettings settings(dir.filePath(QStringLiteral("test.conf")), QSettings::IniFormat);
    // An absent value is not written at all, so the row tests a missing key and not an empty one.
    if (manager.isValid()) settings.setValue(QStringLiteral("Settings/Factory Manager Password"), manager);
    if (attendant.isValid()) settings.setValue(QStringLiteral("Settings/Factory Attendant Password"), attendant);
    orvo::ApplyFactoryPasswords(settings);
    // Built after the settings are applied, because a config picks up the default passwords when
    // it is constructed; ApplyFactoryPasswords is never handed this object.
    orvo::ConsoleConfig config;
    QCOMPARE(QString::fromStdString(std::string(orvo::FieldText(config.managerPassword))), expectedManager);
    QCOMPARE(QString::fromStdString(std::string(orvo::FieldText(config.attendantPassword))), expectedAttendant);
    // The defaults outlive the config object. Putting the built-in value back keeps "1357" and
    // "0000" of one row from becoming the starting point of the next.
    orvo::SetDefaultPasswords(orvo::kFactoryPassword, orvo::kFactoryPassword);
}

QTEST_MAIN(TestFactoryPasswords)
#include "test_factory_passwords.moc"
