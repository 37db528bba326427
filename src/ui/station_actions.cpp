#include "ui/station_actions.h"

#include "model/config_diff.h"
#include "protocol/send_changes.h"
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

// Opens each station in turn, connected by its own way, runs step and signs off.
void ForEachConnected(COrvoConfigureView& view, const QStringList& paths,
                      const std::function<void(const QString& path)>& step)
{
    bool first = true;
    for (const QString& path : paths) {
        // Only the system open before the first station may hold unsaved changes.
        if (!view.Commands().OpenDocument(path, first)) return;
        first = false;
        view.Commands().NotifyChanged();
        if (view.Connect() != 0) {
            view.Frame().AppendMessage(QStringLiteral("%1: not connected\n").arg(QFileInfo(path).fileName()));
            continue;
        }
        step(path);
        view.Disconnect();
    }
}

// The campaign window over store, started at once; the runner first checks the stations that
// were running when an earlier run was killed.
void RunCampaign(COrvoConfigureView& view, std::unique_ptr<campaign::CampaignStore> store, QWidget* parent)
{
    const CampaignSetup setup = LoadCampaignSetup(view.Settings());
    if (!setup.problems.empty()) view.Frame().AppendMessage(QString::fromStdString(setup.problems));
    CCampaignDlg campaign(std::move(store), setup.links, setup.options, parent);
    campaign.Start();
    view.RunModal(campaign);
}

}  // namespace

StationActions MakeStationActions(COrvoConfigureView& view, QWidget* parent)
{
    StationActions actions;
    actions.open = [&view](const QString& path) {
        if (view.Commands().OpenDocument(path)) view.EditOpenSystem();
    };
    actions.retrieve = [&view](const QStringList& paths) {
        ForEachConnected(view, paths, [&view](const QString& path) {
            const bool ok = view.RetrieveFromOrvo() == 0 && view.Commands().Save();
            view.Frame().AppendMessage(QStringLiteral("%1: %2\n")
                                           .arg(QFileInfo(path).fileName(), ok ? QStringLiteral("retrieved")
                                                                               : QStringLiteral("not retrieved")));
        });
    };
    actions.compare = [&view, parent](const QStringList& paths) {
        ForEachConnected(view, paths, [&view, parent](const QString& path) {
            std::vector<FieldDifference> differences;
            if (view.Link() == nullptr || view.Link()->CompareWithOrvo(differences) != 0) {
                view.Frame().AppendMessage(QStringLiteral("%1: not compared\n").arg(QFileInfo(path).fileName()));
                return;
            }
            CCompareDlg dialog(differences, parent);
            dialog.setWindowTitle(QStringLiteral("Compare %1").arg(QFileInfo(path).fileName()));
            view.RunModal(dialog);
        });
    };
    // Each station's differences in the compare table; only "Send N Changes" lets them go.
    actions.sendChanges = [&view, parent](const QStringList& paths) {
        ForEachConnected(view, paths, [&view, parent](const QString& path) {
            const auto confirm = [&view, parent](const ChangeSet& changes) {
                return ConfirmChanges(
                    changes.differences, [&view](QDialog& dialog) { return view.RunModal(dialog); }, parent);
            };
            const bool ok = view.Link() != nullptr && view.Link()->SendChangesToOrvo(confirm) == 0 &&
                            view.Commands().Save();
            view.Frame().AppendMessage(
                QStringLiteral("%1: %2\n")
                    .arg(QFileInfo(path).fileName(),
                         ok ? QStringLiteral("changes sent") : QStringLiteral("changes not sent")));
        });
    };
    actions.newPriceChange = [&view, parent](const QStringList& paths) {
        CPriceChangeDlg prices(paths, LoadCampaignSetup(view.Settings()).limits, view.Settings().defaultDirectory,
                               parent);
        if (view.RunModal(prices) != QDialog::Accepted) return;
        if (auto store = prices.TakeStore()) RunCampaign(view, std::move(store), parent);
    };
    actions.openPriceChange = [&view, parent] {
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
    RunCampaign(view, std::move(store), parent);
    return true;
}

bool IsPriceChangeFile(const QString& path)
{
    return path.endsWith(QString::fromLatin1(campaign::kCampaignExtension), Qt::CaseInsensitive);
}

}  // namespace orvo::ui
