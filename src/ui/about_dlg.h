#pragma once
// "About Orvo Configure": the program's icon and version.

#include <QDialog>

namespace orvo::ui {

inline constexpr const char* kVersionText = "Orvo Configure Version 1.19";

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace orvo::ui
