#include "ui/station_actions.h"

#include "campaign/campaign_store.h"
#include "model/config_diff.h"
#include "protocol/send_changes.h"
#include "settings/campaign_settings.h"
#include "ui/audit_dlg.h"
#include "ui/campaign_chooser_dlg.h"
#include "ui/campaign_dlg.h"
#include "ui/campaign_setup.h"
#include "ui/compare_dlg.h"
#include "ui/document_commands.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_view.h"
#include "ui/price_change_dlg.h"

#include <QFile>
#include <QFileInfo>

namespace orvo::ui {

namespace {

// "Retrieving st04.ocf (3 of 5)": which station of the batch a box or progress window is about.
std::string StationContext(const char* verb, const QString& path, int index, int count)
{
    return QStringLiteral("%1 %2 (%3 of %4)")
        .arg(QString::fromLatin1(verb), QFileInfo(path).fileName())
        .arg(index)
        .arg(count)
        .toStdString();
}

// After the user cancelled at one station: whether the stations still to go are left out too.
bool StopBatch(COrvoConfigureView& view, int left)
{
    if (left <= 0) return false;
    view.SetWorkContext({});
    return view.messages().AskYesNo(left == 1
                                        ? "Stop here? 1 more station is still to go."
                                        : "Stop here? " + std::to_string(left) + " more stations are still to go.",
                                    MessageAnswer::kYes);
}

// Opens each station in turn, connected by its own way, runs step and signs off; every box
// and progress window meanwhile names the station. A step that returns false (the user
// cancelled it) and a cancelled connect offer to stop the batch.
void ForEachConnected(COrvoConfigureView& view, const char* verb, const QStringList& paths,
                      const std::function<bool(const QString& path)>& step)
{
    const int count = static_cast<int>(paths.size());
    for (int i = 0; i < count; ++i) {
        const QString& path = paths[i];
        const QString file = QFileInfo(path).fileName();
        // Only the system open before the first station may hold unsaved changes.
        if (!view.Commands().OpenDocument(path, i == 0)) break;
        view.Commands().NotifyChanged();
        view.SetWorkContext(StationContext(verb, path, i + 1, count));
        bool goOn = true;
        if (view.Connect() != LinkResult::kDone) {
            view.Frame().AppendMessage(QStringLiteral("%1: not connected\n").arg(file));
            if (view.Link() != nullptr && view.Link()->ConnectCancelled()) goOn = !StopBatch(view, count - i - 1);
        } else {
            const bool completed = step(path);
            view.Disconnect();
            goOn = completed || !StopBatch(view, count - i - 1);
        }
        view.SetWorkContext({});
        if (!goOn) {
            view.Frame().AppendMessage(
                QStringLiteral("Stopped by the user; %1 station(s) left out.\n").arg(count - i - 1));
            break;
        }
    }
    view.SetWorkContext({});
}

// The campaign window over store: a new one starts at once (its Start was pressed in the price
// change), one opened again shows its state and waits for Start. The runner first checks the
// stations that were running when an earlier run was killed.
void RunCampaign(COrvoConfigureView& view, std::unique_ptr<campaign::CampaignJournal> store, QWidget* parent,
                 bool start)
{
    const CampaignSetup setup = LoadCampaignSetup(view.Settings(), view.Scope());
    if (!setup.problems.empty()) view.Frame().AppendMessage(QString::fromStdString(setup.problems));
    CCampaignDlg campaign(std::move(store), setup.links, setup.options, parent);
    campaign.SetMessages(view.messages());
    if (start) campaign.Start();
    view.RunModal(campaign);
}

// The campaign named in the database of the program settings, in the campaign window.
void OpenDatabaseCampaign(COrvoConfigureView& view, const std::string& database, const std::string& name,
                          QWidget* parent)
{
    if (auto store = OpenCampaignInDatabase(parent, view.messages(), database, name))
        RunCampaign(view, std::move(store), parent, false);
}

}  // namespace

StationActions MakeStationActions(COrvoConfigureView& view, QWidget* parent)
{
    StationActions actions;
    actions.open = [&view](const QString& path) {
        if (view.Commands().OpenDocument(path)) view.EditOpenSystem();
    };
    actions.retrieve = [&view](const QStringList& paths) {
        ForEachConnected(view, "Retrieving", paths, [&view](const QString& path) {
            const bool ok = view.RetrieveFromOrvo() == LinkResult::kDone && view.Commands().Save();
            view.Frame().AppendMessage(QStringLiteral("%1: %2\n")
                                           .arg(QFileInfo(path).fileName(), ok ? QStringLiteral("retrieved")
                                                                               : QStringLiteral("not retrieved")));
            return true;
        });
    };
    actions.compare = [&view, parent](const QStringList& paths) {
        const int count = static_cast<int>(paths.size());
        ForEachConnected(view, "Comparing", paths, [&view, parent, &paths, count](const QString& path) {
            std::vector<FieldDifference> differences;
            if (view.Link() == nullptr || view.Link()->CompareWithOrvo(differences) != LinkResult::kDone) {
                view.Frame().AppendMessage(QStringLiteral("%1: not compared\n").arg(QFileInfo(path).fileName()));
                return true;
            }
            CCompareDlg dialog(differences, parent);
            dialog.setWindowTitle(QStringLiteral("Compare %1 (%2 of %3)")
                                      .arg(QFileInfo(path).fileName())
                                      .arg(paths.indexOf(path) + 1)
                                      .arg(count));
            view.RunModal(dialog);
            return true;
        });
    };
    // Each station's differences in the compare table; only "Send N Changes" lets them go.
    actions.sendChanges = [&view, parent](const QStringList& paths) {
        const int count = static_cast<int>(paths.size());
        ForEachConnected(view, "Sending changes to", paths, [&view, parent, &paths, count](const QString& path) {
            bool asked = false;
            bool declined = false;
            const QString title = QStringLiteral("Send Changes to %1 (%2 of %3)")
                                      .arg(QFileInfo(path).fileName())
                                      .arg(paths.indexOf(path) + 1)
                                      .arg(count);
            const auto confirm = [&](const ChangeSet& changes) {
                asked = true;
                const bool send = ConfirmChanges(
                    changes.differences, [&view](QDialog& dialog) { return view.RunModal(dialog); }, parent,
                    title);
                declined = !send;
                return send;
            };
            const bool ok = view.Link() != nullptr &&
                            view.Link()->SendChangesToOrvo(confirm) == LinkResult::kDone && view.Commands().Save();
            // Nothing to send is no send: the console held the file's values already.
            const QString outcome = !ok     ? QStringLiteral("changes not sent")
                                    : asked ? QStringLiteral("changes sent")
                                            : QStringLiteral("already held; nothing sent");
            view.Frame().AppendMessage(QStringLiteral("%1: %2\n").arg(QFileInfo(path).fileName(), outcome));
            return !declined;
        });
    };
    actions.newPriceChange = [&view, parent](const QStringList& paths) {
        CPriceChangeDlg prices(paths, LoadCampaignSetup(view.Settings(), view.Scope()).limits,
                               view.Settings().defaultDirectory, parent);
        prices.SetDatabase(CampaignSettings(*view.Scope().Open()).Database());
        prices.SetMessages(view.messages());
        if (view.RunModal(prices) != QDialog::Accepted) return;
        if (auto store = prices.TakeStore()) RunCampaign(view, std::move(store), parent, true);
    };
    actions.audit = [&view, parent](const QStringList& paths) {
        const CampaignSetup setup = LoadCampaignSetup(view.Settings(), view.Scope());
        if (!setup.problems.empty()) view.Frame().AppendMessage(QString::fromStdString(setup.problems));
        campaign::AuditOptions options;
        options.keepHistory = setup.options.keepHistory;
        CAuditDlg audit(paths, setup.links, options, parent);
        for (const QString& line : audit.LeftOut()) view.Frame().AppendMessage(line + "\n");
        audit.Start();
        view.RunModal(audit);
    };
    actions.openPriceChange = [&view, parent] {
        // With a campaign database set, its campaigns come first; a file is one button away.
        if (const std::string database = CampaignSettings(*view.Scope().Open()).Database(); !database.empty()) {
            CCampaignChooserDlg chooser(database, parent);
            const int chosen = view.RunModal(chooser);
            if (chosen == QDialog::Accepted && !chooser.Chosen().empty()) {
                OpenDatabaseCampaign(view, database, chooser.Chosen(), parent);
                return;
            }
            if (chosen != CCampaignChooserDlg::kFileChosen) return;
        }
        const QString path = view.fileDialogs().OpenFileName(
            parent, QStringLiteral("Open Price Change"), QString::fromStdString(view.Settings().defaultDirectory),
            QStringLiteral("Price changes (*%1)").arg(QString::fromLatin1(campaign::kCampaignExtension)));
        if (!path.isEmpty()) OpenPriceChangeFile(view, path, parent);
    };
    return actions;
}

bool OpenPriceChangeFile(COrvoConfigureView& view, const QString& path, QWidget* parent)
{
    std::unique_ptr<campaign::CampaignStore> store;
    try {
        store = campaign::CampaignStore::Open(QFile::encodeName(path).toStdString());
    } catch (const campaign::CampaignStoreError& error) {
        view.messages().Error("Unable to open the price change " + QFile::encodeName(path).toStdString() + ".",
                              error.what());
        return false;
    }
    RunCampaign(view, std::move(store), parent, false);
    return true;
}

bool IsPriceChangeFile(const QString& path)
{
    return path.endsWith(QString::fromLatin1(campaign::kCampaignExtension), Qt::CaseInsensitive);
}

}  // namespace orvo::ui
