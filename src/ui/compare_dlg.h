#pragma once
// The differences between the console and the open system, read-only: one row per field
// (item, field, console, file), or "No differences." when there are none.

#include "model/config_diff.h"

#include <QDialog>

#include <functional>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QTableWidget;

namespace orvo::ui {

inline constexpr const char* kCompareTitle = "Compare with Orvo";

class CCompareDlg : public QDialog {
    Q_OBJECT
public:
    // differences: left the console, right the open system.
    explicit CCompareDlg(const std::vector<FieldDifference>& differences, QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    // Before a send of changes: "Send N Changes" accepts, Cancel sends nothing.
    void OfferSend(std::size_t changes);

private:
    QTableWidget* m_table = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QLabel* m_summary = nullptr;
};

// Shows the differences of a send of changes and asks through `runModal`: true for
// "Send N Changes". Enter gives Cancel, as nothing should reach a console by a stray key;
// title (when given) names the station.
bool ConfirmChanges(const std::vector<FieldDifference>& differences, const std::function<int(QDialog&)>& runModal,
                    QWidget* parent, const QString& title = {});

}  // namespace orvo::ui
