#pragma once
// "Open Price Change" with a campaign database set: the campaigns in that database to choose
// from, or "Campaign File..." for a campaign file instead. The database is named with its
// password replaced; one out of reach is said so in the window, and a file can still be chosen.
// The list is read on a thread of its own: a server that does not answer never freezes the
// window, and closing the window gives up its connect.

#include "campaign/campaign_journal.h"
#include "campaign/pg_connection.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace orvo {
class Messages;
}

namespace orvo::ui {

class CCampaignChooserDlg : public QDialog {
    Q_OBJECT
public:
    // What exec() returns for "Campaign File...".
    static constexpr int kFileChosen = 2;

    explicit CCampaignChooserDlg(std::string conninfo, QWidget* parent = nullptr);
    ~CCampaignChooserDlg() override;
    CCampaignChooserDlg(const CCampaignChooserDlg&) = delete;
    CCampaignChooserDlg& operator=(const CCampaignChooserDlg&) = delete;

    // The campaign chosen; empty when none is.
    std::string Chosen() const;
    // The database has answered (with its campaigns or with why it cannot be read).
    bool Listed() const { return m_listed; }

private:
    void List();
    void ShowList(const std::vector<std::string>& names, const std::string& error);
    void UpdateButtons();

    std::string m_conninfo;
    // Shared with the thread that reads the list, which may outlive the window.
    std::shared_ptr<campaign::PgConnectCancel> m_listCancel = std::make_shared<campaign::PgConnectCancel>();
    bool m_listed = false;
    QLabel* m_where = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_open = nullptr;
};

// The campaign name in database, opened off the GUI thread while a busy window offers Cancel;
// nothing when cancelled, or when it cannot be opened, after telling messages why.
std::unique_ptr<campaign::CampaignJournal> OpenCampaignInDatabase(QWidget* parent, Messages& messages,
                                                                  const std::string& database,
                                                                  const std::string& name);

}  // namespace orvo::ui
