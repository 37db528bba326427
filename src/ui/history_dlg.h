#pragma once
// The history copies of a system, newest first, each with how it differs from the current
// system; the fields of the chosen entry below. Load takes the chosen entry in as the working
// configuration (the caller applies Loaded()); Send This Version... does the same and asks the
// caller to send it with the send of changes (SendRequested()).

#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"
#include "model/system_history.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace orvo {
class Messages;
}

namespace orvo::ui {

inline constexpr const char* kHistoryTitle = "History";
inline constexpr const char* kNoHistoryText = "No history entries.";

class CHistoryDlg : public QDialog {
    Q_OBJECT
public:
    CHistoryDlg(const COrvoConfigureDoc& current, const std::string& systemPath, Messages& messages,
                QWidget* parent = nullptr);

    void OnLoad();
    void OnSendVersion();
    bool SendRequested() const { return m_sendRequested; }
    // After Load: the entry as read.
    const std::optional<COrvoConfigureDoc>& Loaded() const { return m_loaded; }
    const std::vector<HistoryEntry>& Entries() const { return m_entries; }
    QTableWidget* Table() const { return m_table; }
    QPlainTextEdit* Differences() const { return m_differences; }

private:
    void ShowDifferences();

    const COrvoConfigureDoc& m_current;
    Messages& m_messages;
    std::vector<HistoryEntry> m_entries;
    std::vector<std::vector<FieldDifference>> m_entryDifferences;  // entry against current
    std::optional<COrvoConfigureDoc> m_loaded;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_differences = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_sendVersion = nullptr;
    bool m_sendRequested = false;
};

}  // namespace orvo::ui
