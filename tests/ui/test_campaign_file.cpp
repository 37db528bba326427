// A price change given to the desktop program, as the file manager passes an opened file: it
// opens in the campaign window over the main window; one that cannot be opened says why and
// leaves the program running.
#include "support_modal.h"
#include "support_program_rig.h"
#include "support_ui.h"

#include "campaign/campaign_store.h"
#include "ui/campaign_dlg.h"
#include "ui/main_frame.h"

#include <QFile>

using namespace orvo;

class TestCampaignFile : public QObject, protected orvo::test::ProgramRig {
    Q_OBJECT

private slots:
    void init() { ResetProgramRig(); }
    void cleanup() { m_app.reset(); }

    void aCampaignOnTheCommandLineOpensInTheCampaignWindow()
    {
        const QString path = Path("spring.orvocampaign");
        // Every station of it already done, so the window has nothing to connect to.
        QVERIFY(campaign::CampaignStore::Create(QFile::encodeName(path).toStdString(), "spring", {}, 0) !=
                nullptr);

        orvo::test::ModalWatcher watcher;
        QString shown;
        watcher.Then([&shown](QDialog* dialog) {
            if (qobject_cast<ui::CCampaignDlg*>(dialog) != nullptr) shown = dialog->windowTitle();
            dialog->reject();
        });
        QVERIFY(Start({path}));
        QTRY_COMPARE(watcher.Pending(), 0);
        QCOMPARE(shown, QStringLiteral("Price Change spring"));
        QVERIFY(Frame().isVisible());
        QVERIFY(m_messages.Shown().empty());
    }

    void aCampaignThatCannotBeOpenedIsNamedAndTheProgramStays()
    {
        const QString path = Path("broken.orvocampaign");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a campaign");
        file.close();

        QVERIFY(Start({path}));
        QTRY_VERIFY(!m_messages.Shown().empty());
        QCOMPARE(QString::fromStdString(m_messages.LastText()),
                 QStringLiteral("Unable to open the price change %1.").arg(path));
        QVERIFY(Frame().isVisible());
    }
};

ORVO_UI_TEST_MAIN(TestCampaignFile)
#include "test_campaign_file.moc"
