#pragma once
// "About Orvo Configure": the program's icon and version.

#include "orvo_version.h"

#include <QDialog>

namespace orvo::ui {

inline constexpr const char* kVersionText = "Orvo Configure Version " ORVO_VERSION;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace orvo::ui
