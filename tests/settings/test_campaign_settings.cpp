// The campaign settings as the desktop and orvoconf take them from one stored settings file:
// price limits, attempts and the wait between them, for values missing, readable, out of range
// and unreadable; and what one writes the other reads.
#include "cli/campaign_database.h"
#include "settings/campaign_settings.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"
#include "ui/campaign_setup.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <optional>

using namespace orvo;

// QTest columns carry their values through the meta-type system, so this type has to be declared
// to it, at global scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::optional<std::uint16_t>)

namespace {

// What one reader made of the stored settings, in one shape for both, so that the same checks run
// on either.
struct Taken {
    campaign::PriceLimits limits;
    int attempts = 0;
    std::chrono::milliseconds retryWait{};
};

// orvoconf campaign reads them so.
Taken ByTheCli()
{
    auto settings = SettingsScope().Open();
    const CampaignSettings stored(*settings);
    return {stored.PriceLimits(), stored.Attempts(), stored.RetryWait()};
}

Taken ByTheDesktop()
{
    const SettingsScope scope;
    // The settings opened here are a temporary that lasts until the end of this statement, long
    // enough for the load.
    const ui::CampaignSetup setup = ui::LoadCampaignSetup(LoadProgramSettings(*scope.Open()), scope);
    return {setup.limits, setup.options.attempts, setup.options.retryWait};
}

// An empty variant: the key is not stored.
void Store(const QString& key, const QVariant& value)
{
    auto settings = SettingsScope().Open();
    // QVariant("") is valid and stores an empty value; a default-constructed QVariant removes the
    // key. The rows "empty" and "missing" below tell the two apart.
    if (value.isValid()) {
        settings->setValue(key, value);
    } else {
        settings->remove(key);
    }
    settings->sync();
}

}  // namespace

class TestCampaignSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so a key stored by one row
    // cannot reach the next.
    void init()
    {
        auto settings = SettingsScope().Open();
        settings->clear();
        settings->sync();
    }

    void attemptsAndRetryWait_data()
    {
        QTest::addColumn<QVariant>("attempts");
        QTest::addColumn<QVariant>("wait");
        QTest::addColumn<int>("takenAttempts");
        QTest::addColumn<qint64>("takenWaitMs");
        const QVariant missing;
        // The wait is stored in seconds and taken in milliseconds: 60 becomes 60000, and the
        // default of 300 seconds is 300000.
        QTest::newRow("missing") << missing << missing << 3 << qint64{300000};
        QTest::newRow("numbers") << QVariant("5") << QVariant("60") << 5 << qint64{60000};
        QTest::newRow("stored as numbers") << QVariant(2) << QVariant(90) << 2 << qint64{90000};
        QTest::newRow("the least") << QVariant("1") << QVariant("0") << 1 << qint64{0};
        // Attempts start at 1 and the wait at 0. A value below that gives the default, not the
        // nearest allowed value.
        QTest::newRow("below the least") << QVariant("0") << QVariant("-1") << 3 << qint64{300000};
        QTest::newRow("negative") << QVariant("-2") << QVariant("-300") << 3 << qint64{300000};
        QTest::newRow("words") << QVariant("many") << QVariant("soon") << 3 << qint64{300000};
        QTest::newRow("fractions") << QVariant("2.5") << QVariant("1.5") << 3 << qint64{300000};
        QTest::newRow("empty") << QVariant("") << QVariant("") << 3 << qint64{300000};
        QTest::newRow("with blanks") << QVariant(" 4 ") << QVariant(" 30 ") << 4 << qint64{30000};
        QTest::newRow("beyond an int") << QVariant("99999999999") << QVariant("99999999999") << 3
                                       << qint64{300000};
        // 2147483647 seconds are 2147483647000 ms, which no longer fits 32 bits, so the conversion
        // has to be done in 64 bits.
        QTest::newRow("the largest int")
            << QVariant("2147483647") << QVariant("2147483647") << 2147483647 << qint64{2147483647000};
        QTest::newRow("lists") << QVariant(QStringList{"2", "3"}) << QVariant(QStringList{"1", "2"}) << 3
                               << qint64{300000};
    }

    void attemptsAndRetryWait()
    {
        QFETCH(QVariant, attempts);
        QFETCH(QVariant, wait);
        QFETCH(int, takenAttempts);
        QFETCH(qint64, takenWaitMs);
        Store("Campaigns/Attempts", attempts);
        Store("Campaigns/Retry Wait", wait);
        // Both results are taken before the first comparison. The command line's comes first, and
        // a failing QCOMPARE leaves the function, so the desktop's is then not compared.
        for (const Taken& taken : {ByTheCli(), ByTheDesktop()}) {
            QCOMPARE(taken.attempts, takenAttempts);
            QCOMPARE(static_cast<qint64>(taken.retryWait.count()), takenWaitMs);
        }
    }

    void priceLimits_data()
    {
        using Price = std::optional<std::uint16_t>;
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Price>("min");
        QTest::addColumn<Price>("max");
        QTest::addColumn<QString>("unreadable");  // empty: readable
        const Price none;
        // Prices are held in thousandths: "1.000" is 1000 and "2.200" is 2200.
        QTest::newRow("both") << QVariant("1.000,2.200") << Price(1000) << Price(2200) << QString();
        // QSettings reads an unquoted comma in an INI file as a list separator, so a pair typed
        // into the file arrives as a list and has to mean the same as the text.
        QTest::newRow("as a list") << QVariant(QStringList{"1.000", "2.200"}) << Price(1000) << Price(2200)
                                   << QString();
        QTest::newRow("only the most") << QVariant(",0.500") << none << Price(500) << QString();
        QTest::newRow("a lone value is the least") << QVariant("1.500") << Price(1500) << none << QString();
        QTest::newRow("with blanks") << QVariant(" 1.000 , 2.000 ") << Price(1000) << Price(2000) << QString();
        QTest::newRow("empty") << QVariant("") << none << none << QString();
        // From here on the value cannot be used: both limits stay open and the text is kept in
        // `unreadable`, lists joined by commas.
        QTest::newRow("a dash") << QVariant("1.000-2.000") << none << none << QString("1.000-2.000");
        QTest::newRow("the wrong way round") << QVariant("3.000,1.000") << none << none << QString("3.000,1.000");
        QTest::newRow("three values") << QVariant(QStringList{"1", "2", "3"}) << none << none << QString("1,2,3");
        // 99.999 would be 99999, above the 65535 that a 16-bit price holds. The good first half is
        // dropped along with it.
        QTest::newRow("beyond a price") << QVariant("1.000,99.999") << none << none << QString("1.000,99.999");
        QTest::newRow("a word") << QVariant("cheap") << none << none << QString("cheap");
    }

    void priceLimits()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<std::uint16_t>, min);
        QFETCH(std::optional<std::uint16_t>, max);
        QFETCH(QString, unreadable);
        Store("Price Limits/Regular", stored);
        // A readable neighbour stored in every row: whatever Regular holds must not change it.
        Store("Price Limits/Diesel", "1.000,2.000");
        for (const Taken& taken : {ByTheCli(), ByTheDesktop()}) {
            // An empty or unreadable value still makes an entry, so the count stays 2.
            QCOMPARE(taken.limits.size(), std::size_t{2});
            const campaign::PriceLimit& limit = taken.limits.at("Regular");
            QCOMPARE(limit.min, min);
            QCOMPARE(limit.max, max);
            QCOMPARE(QString::fromStdString(limit.unreadable.value_or("")), unreadable);
            QCOMPARE(taken.limits.at("Diesel").max, std::optional<std::uint16_t>(2000));
        }
    }

    void withoutLimitsNoneIsTaken()
    {
        // init() has cleared the settings, so no grade has a key.
        for (const Taken& taken : {ByTheCli(), ByTheDesktop()}) QVERIFY(taken.limits.empty());
    }

    void whatIsWrittenIsReadByBoth()
    {
        {
            // The inner block ends the life of these settings before the readers open theirs;
            // QSettings writes pending changes when it is destroyed.
            auto settings = SettingsScope().Open();
            CampaignSettings written(*settings);
            written.SetAttempts(7);
            written.SetRetryWait(std::chrono::seconds(45));
            written.SetPriceLimit("Regular", "1.000,2.200");
            written.SetPriceLimit("Diesel", ",0.500");
            written.SetPriceLimit("Diesel", "");  // removed again
        }
        for (const Taken& taken : {ByTheCli(), ByTheDesktop()}) {
            QCOMPARE(taken.attempts, 7);
            QCOMPARE(taken.retryWait, std::chrono::milliseconds(45000));
            QCOMPARE(taken.limits.size(), std::size_t{1});
            QCOMPARE(taken.limits.at("Regular").min, std::optional<std::uint16_t>(1000));
            QCOMPARE(taken.limits.at("Regular").max, std::optional<std::uint16_t>(2200));
        }
        // The keys stay those of every settings file written so far.
        auto settings = SettingsScope().Open();
        QCOMPARE(settings->value("Campaigns/Attempts").toString(), QString("7"));
        QCOMPARE(settings->value("Campaigns/Retry Wait").toString(), QString("45"));
        QCOMPARE(settings->value("Price Limits/Regular").toString(), QString("1.000,2.200"));
        QVERIFY(!settings->contains("Price Limits/Diesel"));
    }

    // The desktop's program settings store the database; orvoconf takes it as its default.
    void theDatabaseTheDesktopStoresIsTheCommandLinesDefault()
    {
        // A database named in the environment of the test run must not stand in for the stored
        // one.
        qunsetenv("ORVO_CAMPAIGN_DB");
        // The opened settings are a temporary, destroyed at the end of this statement, so the
        // value is written before CampaignDatabase looks for it.
        CampaignSettings(*SettingsScope().Open()).SetDatabase("postgresql://ann@db.example/fleet");
        QCOMPARE(cli::CampaignDatabase({}), std::string("postgresql://ann@db.example/fleet"));
        CampaignSettings(*SettingsScope().Open()).SetDatabase("");
        QVERIFY(!SettingsScope().Open()->contains("Campaigns/Database"));
        QCOMPARE(cli::CampaignDatabase({}), std::string());
    }
};

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the folder with the settings outlives the application
    // and the test.
    orvo::test::TempFolder home;
    // QSettings reads this once, so it is set before the application.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QCoreApplication app(argc, argv);
    TestCampaignSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_campaign_settings.moc"
