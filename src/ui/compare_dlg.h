#pragma once
// The differences between the console and the open system, read-only: one row per field
// (item, field, console, file), or "No differences." when there are none.

#include "model/config_diff.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

namespace orvo::ui {

inline constexpr const char* kCompareTitle = "Compare with Orvo";

class CCompareDlg : public QDialog {
    Q_OBJECT
public:
    // differences: left the console, right the open system.
    explicit CCompareDlg(const std::vector<FieldDifference>& differences, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
};

}  // namespace orvo::ui
