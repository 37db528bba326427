// The operation log: rewritten at each start, never through a symlink, stamps in the C locale.
#include "operation/operation_log.h"
#include "support/local_time.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <clocale>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Tests the operation log on real files: each case opens a log in a temporary folder, writes
// entries with WriteLog and compares the bytes left on disk. One case has a symlink waiting under
// the log's name, the other changes the process locale between entries. Reading is binary, so line
// ends are compared as stored.
std::string ReadFile(const QString& path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

class TestOperationLog : public QObject {
    Q_OBJECT

private slots:
    void aSymlinkInPlaceOfTheLogIsNotFollowed()
    {
        orvo::test::TempFolder dir;
        const QString victim = dir.filePath(QStringLiteral("precious.txt"));
        {
            std::ofstream(QFile::encodeName(victim).toStdString()) << "keep me";
        }
        QVERIFY(QFile::link(victim, dir.filePath(QString::fromLatin1(orvo::kOperationLogName))));
        orvo::OperationLog log;
        QVERIFY(!log.Open(dir.path().toStdString()));
        // WriteLog returns 2 after the refused Open. The target is still compared afterwards,
        // because a failed Open could already have emptied it.
        QCOMPARE(log.WriteLog("Running ConnectThread()..."), 2);
        QCOMPARE(ReadFile(victim), std::string("keep me"));
    }

    void stampsAreTheCLocalesWhateverTheUsersLocale()
    {
        orvo::test::TempFolder dir;
        orvo::OperationLog log;
        const std::time_t when = orvo::test::LocalTime(2026, 12, 21, 2, 49, 7);
        log.SetClock([when] { return when; });
        QVERIFY(log.Open(dir.path().toStdString()));
        for (const char* locale : {"de_DE.UTF-8", "ja_JP.UTF-8", "ar_EG.UTF-8"}) {
            // A failed setlocale leaves the previous locale in force, so going on would test the
            // wrong one; a locale that isn't installed therefore fails the case.
            if (std::setlocale(LC_ALL, locale) == nullptr) QFAIL(locale);
            QCOMPARE(log.WriteLog(locale), 0);
        }
        std::setlocale(LC_ALL, "");
        log.Close();
        QCOMPARE(ReadFile(dir.filePath(QString::fromLatin1(orvo::kOperationLogName))),
                 std::string("\n12-21-26 02:49:07 de_DE.UTF-8\n\n12-21-26 02:49:07 ja_JP.UTF-8\n"
                             "\n12-21-26 02:49:07 ar_EG.UTF-8\n"));
    }
};

QTEST_GUILESS_MAIN(TestOperationLog)
#include "test_operation_log.moc"
