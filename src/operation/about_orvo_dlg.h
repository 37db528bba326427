#pragma once
// "About Orvo": which console answered — firmware version, serial number, pump manufacturer —
// shown right after a connection has been established. It only reads the record.

#include <QDialog>

namespace orvo {

class ConsoleConfig;

class CAboutOrvoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutOrvoDlg(const ConsoleConfig& config, QWidget* parent = nullptr);
};

}  // namespace orvo
