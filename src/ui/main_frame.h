#pragma once
// The main window: the main menu form above the read-only message pane, a status bar whose
// connection pane says "Online" or "Offline", the File and Help menus and the accelerators.
// Closing it ends the program, after offering to save a modified system.

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "settings/program_settings.h"
#include "ui/document_commands.h"
#include "ui/file_dialogs.h"
#include "ui/recent_file_list.h"
#include "ui/report_printer.h"

#include "operation/link_controller.h"

#include <QMainWindow>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QSplitter;

namespace orvo::ui {

class COrvoConfigureView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(COrvoConfigureDoc& doc, Messages& messages, FileDialogs& fileDialogs, ProgramSettings& settings,
               RecentFileList& recent, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Appends text at the end of the message pane as it stands (it carries its own line
    // breaks). 0 appended, 1 no text given, 2 no message pane.
    int AppendMessage(const QString& text);

    COrvoConfigureView& View() { return *m_view; }
    DocumentCommands& Commands() { return m_commands; }
    QPlainTextEdit* MessagePane() { return m_pane; }
    QString ConnectionText() const;

    void ShowAbout();
    // Ctrl+P: the report of the open system; without one, the messages.
    void Print();
    // Test seam: how the printer is set up instead of the print dialog.
    void SetPrinterChooser(ReportPrinter::Chooser chooser);
    // A demo run says so for good: a permanent notice in the status bar and "[demo]" in the
    // window title.
    void SetDemoNotice(const QString& notice);

public slots:
    // Shows "Online" or "Offline".
    void OnLinkState(bool online);
    void UpdateTitle();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateAccelerators();
    void RebuildRecentFiles();
    void SetConnectionText(const QString& text);
    void FocusPane(int step);
    void PrintMessages();
    bool AskPrinter(QPrinter& printer);

    COrvoConfigureDoc& m_doc;
    Messages& m_messages;
    RecentFileList& m_recent;
    DocumentCommands m_commands;
    QSplitter* m_splitter = nullptr;
    COrvoConfigureView* m_view = nullptr;
    QPlainTextEdit* m_pane = nullptr;
    QLabel* m_connection = nullptr;
    QLabel* m_demoNotice = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_exitAction = nullptr;
    QList<QAction*> m_recentActions;
    ReportPrinter::Chooser m_chooser;
    ReportPrinter m_printer;
};

}  // namespace orvo::ui
