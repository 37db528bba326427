// Where the desktop program puts its operation log when the default folder is missing: the
// standard documents folder is made, any other folder sends the log to the state folder, and
// the status bar says where it went.
#include "support_program_rig.h"
#include "support_ui.h"

#include "operation/operation_log.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"
#include "ui/main_frame.h"

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

using namespace orvo;

class TestLogFolder : public QObject, protected orvo::test::ProgramRig {
    Q_OBJECT

    // The environment of a case, put back afterwards.
    QByteArray m_home = qgetenv("HOME");
    QByteArray m_state = qgetenv("XDG_STATE_HOME");

private slots:
    void init()
    {
        ResetProgramRig();
        qputenv("XDG_STATE_HOME", QFile::encodeName(Path("state")));
    }
    void cleanup()
    {
        m_app.reset();
        qputenv("HOME", m_home);
        if (m_state.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_state);
    }

    void aMissingDefaultFolderNeverTurnsTheLogOff_data()
    {
        QTest::addColumn<QString>("home");         // relative to the case's folder
        QTest::addColumn<QString>("configured");   // the Default Directory setting; empty: none
        QTest::addColumn<QString>("logFolder");    // where the log must be
        QTest::addColumn<bool>("madeDocuments");   // home/Documents made
        QTest::addColumn<bool>("noticeExpected");  // the status bar names the log

        // A fresh account without ~/Documents: the standard folder is made and takes the log.
        QTest::newRow("standard folder absent") << "home"
                                                << ""
                                                << "home/Documents" << true << false;
        // A home that is a file: nothing can be made there, the state folder takes the log.
        QTest::newRow("standard folder impossible") << "home-file"
                                                    << ""
                                                    << "state/orvo-configure" << false << true;
        // A folder of the user's choice is never made (it may be a drive not mounted yet).
        QTest::newRow("chosen folder absent") << "home"
                                              << "elsewhere"
                                              << "state/orvo-configure" << false << true;
    }
    void aMissingDefaultFolderNeverTurnsTheLogOff()
    {
        QFETCH(QString, home);
        QFETCH(QString, configured);
        QFETCH(QString, logFolder);
        QFETCH(bool, madeDocuments);
        QFETCH(bool, noticeExpected);

        QVERIFY(QDir().mkpath(Path("home")));
        QFile file(Path("home-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("HOME", QFile::encodeName(Path(home)));
        {
            auto settings = SettingsScope().Open();
            settings->beginGroup(kSettingsGroup);
            if (configured.isEmpty())
                settings->remove(kDefaultDirectoryKey);
            else
                settings->setValue(kDefaultDirectoryKey, Path(configured));
            settings->endGroup();
            settings->sync();
        }

        QVERIFY(Start({}));
        QVERIFY(m_app->Log().IsOpen());
        const QString log = QDir(Path(logFolder)).filePath(QString::fromLatin1(kOperationLogName));
        QCOMPARE(QString::fromStdString(m_app->Log().Path()), log);
        QCOMPARE(QFileInfo(Path("home/Documents")).isDir(), madeDocuments);
        QVERIFY(!QFileInfo::exists(Path("elsewhere")));
        const QString shown = Frame().statusBar()->currentMessage();
        QCOMPARE(shown.contains(log), noticeExpected);
    }
};

ORVO_UI_TEST_MAIN(TestLogFolder)
#include "test_log_folder.moc"
