/*
 * Builds the main window and routes menu, keyboard, drop and close events to the document
 * commands, the view and the printing code. The constructor makes the view, the message pane and
 * the status bar, then the menus and shortcuts, and only then listens for document and recent file
 * changes, whose handlers use those widgets. A recent file entry and a dropped file end in the
 * same OpenDocument call. Exit merely closes the window, so closeEvent decides whether the program
 * may end.
 */
#include "ui/main_frame.h"

#include "model/report.h"
#include "ui/about_dlg.h"
#include "ui/orvo_configure_view.h"
#include "ui/protocol_trace_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>

namespace orvo::ui {

namespace {
constexpr const char* kApplicationTitle = "Orvo Configure";
constexpr const char* kReady = "Ready";

// The first local file of a drag, or empty.
QString DroppedFile(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}
}  // namespace

CMainFrame::CMainFrame(COrvoConfigureDoc& doc, Messages& messages, FileDialogs& fileDialogs,
                       ProgramSettings& settings, RecentFileList& recent, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_messages(messages),
      m_recent(recent),
      m_commands(doc, messages, fileDialogs, settings, recent)
{
    setObjectName(QStringLiteral("mainFrame"));
    m_commands.SetWindow(this);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    m_splitter->setChildrenCollapsible(false);
    // The view receives this frame while m_pane and m_connection are still null; an AppendMessage
    // call at this point returns 2, and SetConnectionText must not be reached yet.
    m_view = new COrvoConfigureView(*this, m_commands, messages, fileDialogs, settings);
    m_pane = new QPlainTextEdit;
    m_pane->setObjectName(QStringLiteral("messagePane"));
    m_pane->setAccessibleName(QStringLiteral("Messages"));
    m_pane->setReadOnly(true);
    // Set after setReadOnly, which resets the interaction flags itself; the keyboard flag lets
    // text be selected without a mouse.
    m_pane->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_pane);
    // Extra window height goes to the message pane while the view keeps its size; the splitter
    // starts from the view's preferred height and 120 pixels for messages.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({m_view->sizeHint().height(), 120});
    setCentralWidget(m_splitter);

    m_connection = new QLabel;
    m_connection->setObjectName(QStringLiteral("connectionPane"));
    m_connection->setAlignment(Qt::AlignCenter);
    // A screen reader hears the state itself ("Connection: Offline"); the caption describes it.
    m_connection->setAccessibleDescription(QStringLiteral("Connection"));
    statusBar()->addPermanentWidget(m_connection);
    SetConnectionText(QStringLiteral("Offline"));
    statusBar()->showMessage(QString::fromLatin1(kReady));
    // The idle text comes back once a command prompt has gone.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        // Showing the idle text emits messageChanged again, but with a non-empty text, so the
        // handler does nothing the second time.
        if (text.isEmpty()) statusBar()->showMessage(QString::fromLatin1(kReady));
    });

    CreateMenus();
    CreateAccelerators();
    connect(&m_commands, &DocumentCommands::documentChanged, this, &CMainFrame::UpdateTitle);
    connect(&m_recent, &RecentFileList::changed, this, &CMainFrame::RebuildRecentFiles);
    setAcceptDrops(true);
    UpdateTitle();
    resize(560, 460);
}

CMainFrame::~CMainFrame() = default;

// Inserts at the end through a cursor and makes it the pane's cursor, so a selection the user had
// is dropped and the pane scrolls to the new text. No break is added: "ab" and then "c" gives
// "abc" on one line. An empty but non-null text returns 0 and adds nothing.
int CMainFrame::AppendMessage(const QString& text)
{
    if (text.isNull()) return 1;
    if (m_pane == nullptr) return 2;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor = m_pane->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(plain);
    m_pane->setTextCursor(cursor);
    m_pane->ensureCursorVisible();
    return 0;
}

QString CMainFrame::ConnectionText() const { return m_connection->text(); }

void CMainFrame::OnLinkState(bool online)
{
    SetConnectionText(online ? QStringLiteral("Online") : QStringLiteral("Offline"));
}

// Changes to the connection label go through here, so text, accessible name and width stay
// together. The fixed width is the text's own width plus the margins and 8 pixels: a 40 pixel text
// with no margins gives 48.
void CMainFrame::SetConnectionText(const QString& text)
{
    m_connection->setText(text);
    m_connection->setAccessibleName(QStringLiteral("Connection: ") + text);
    const int margins = m_connection->contentsMargins().left() + m_connection->contentsMargins().right() +
                        2 * m_connection->margin();
    m_connection->setFixedWidth(m_connection->fontMetrics().horizontalAdvance(text) + margins + 8);
}

void CMainFrame::UpdateTitle()
{
    QString title = QString::fromStdString(m_doc.GetTitle()) + QStringLiteral(" - ") +
                    QString::fromLatin1(kApplicationTitle);
    // The notice label doubles as the demo flag, so SetDemoNotice creates it before calling here.
    // A system titled Site1 then shows as "Site1 - Orvo Configure [demo]".
    if (m_demoNotice != nullptr) title += QStringLiteral(" [demo]");
    setWindowTitle(title);
}

void CMainFrame::SetDemoNotice(const QString& notice)
{
    if (m_demoNotice == nullptr) {
        m_demoNotice = new QLabel;
        m_demoNotice->setObjectName(QStringLiteral("demoNotice"));
        // Left of the connection pane; a prompt or "Ready" never replaces it.
        statusBar()->insertPermanentWidget(0, m_demoNotice);
    }
    m_demoNotice->setText(notice);
    m_demoNotice->setAccessibleName(notice);
    UpdateTitle();
}

void CMainFrame::CreateMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_exitAction = m_fileMenu->addAction(QStringLiteral("E&xit"));
    m_exitAction->setObjectName(QStringLiteral("exitAction"));
    m_exitAction->setStatusTip(QStringLiteral("Exit program"));
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
    // The Exit action must exist by now, because the recent entries are inserted above it.
    RebuildRecentFiles();

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    QAction* trace = view->addAction(QStringLiteral("&Protocol Trace"));
    trace->setObjectName(QStringLiteral("protocolTraceAction"));
    trace->setStatusTip(QStringLiteral("Show every frame exchanged with the console"));
    connect(trace, &QAction::triggered, this, [this] { ProtocolTraceWindow::ShowShared(this); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* about = help->addAction(QStringLiteral("&About Orvo Configure..."));
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setStatusTip(QStringLiteral("Display program information, version number and copyright"));
    connect(about, &QAction::triggered, this, &CMainFrame::ShowAbout);
}

void CMainFrame::RebuildRecentFiles()
{
    // The action that asked for the rebuild may still be emitting, so it goes later; its name
    // goes now so lookups find only the new entries.
    for (QAction* action : m_recentActions) {
        m_fileMenu->removeAction(action);
        action->setObjectName(QString());
        action->deleteLater();
    }
    m_recentActions.clear();
    const QStringList& files = m_recent.Files();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        // The number after & gives the entry its mnemonic: a second file /data/site.ocf shows as
        // "2 site.ocf". The full path goes into the tool tip and the data.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()),
                                   m_fileMenu);
        action->setObjectName(QStringLiteral("recentFileAction%1").arg(i + 1));
        action->setStatusTip(QStringLiteral("Open this system"));
        action->setToolTip(path);
        action->setData(path);
        // The handler holds its own copy of the path, because opening a file can change the list
        // and rebuild these actions while it runs.
        connect(action, &QAction::triggered, this, [this, path] { m_commands.OpenDocument(path); });
        m_fileMenu->insertAction(m_exitAction, action);
        m_recentActions.append(action);
    }
    // Inserted last, the separator lands between the files and Exit; it joins m_recentActions so
    // that the next rebuild removes it too.
    if (!files.isEmpty()) {
        QAction* separator = new QAction(m_fileMenu);
        separator->setSeparator(true);
        m_fileMenu->insertAction(m_exitAction, separator);
        m_recentActions.append(separator);
    }
}

void CMainFrame::CreateAccelerators()
{
    struct Accelerator {
        const char* name;
        QKeySequence keys;
        const char* tip;
        std::function<void()> run;
    };
    const Accelerator accelerators[] = {
        {"newAction", QKeySequence(Qt::CTRL | Qt::Key_N), "Create a new system",
         [this] { m_commands.NewDocument(); }},
        {"openAction", QKeySequence(Qt::CTRL | Qt::Key_O), "Edit/Review an existing system",
         [this] { m_commands.OpenWithDialog(); }},
        {"saveAction", QKeySequence(Qt::CTRL | Qt::Key_S), "Save the active system",
         [this] { m_commands.Save(); }},
        {"printAction", QKeySequence(Qt::CTRL | Qt::Key_P), "Print the report of the open system",
         [this] { Print(); }},
        {"nextPaneAction", QKeySequence(Qt::Key_F6), "Switch to the next pane", [this] { FocusPane(1); }},
        {"previousPaneAction", QKeySequence(Qt::SHIFT | Qt::Key_F6), "Switch back to the previous pane",
         [this] { FocusPane(-1); }},
    };
    // These actions sit in no menu, so addAction on the window is what makes their shortcuts work.
    // connect copies run, which lets the local table go out of scope.
    for (const Accelerator& a : accelerators) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(a.name));
        action->setShortcut(a.keys);
        action->setStatusTip(QString::fromLatin1(a.tip));
        connect(action, &QAction::triggered, this, a.run);
        addAction(action);
    }
}

// Focus outside the message pane, or no focus at all, counts as being in the view. Adding 2 keeps
// the index from going negative: step -1 from the view gives (0 - 1 + 2) % 2 = 1, the message
// pane. With two panes, both directions reach the other one.
void CMainFrame::FocusPane(int step)
{
    QWidget* panes[] = {m_view, m_pane};
    int current = 0;
    if (QWidget* focus = focusWidget(); focus != nullptr && (focus == m_pane || m_pane->isAncestorOf(focus)))
        current = 1;
    QWidget* next = panes[(current + step + 2) % 2];
    if (next == m_view) {
        // The focus goes to a button inside the view; if it has none, the focus stays put.
        if (auto* first = m_view->findChild<QPushButton*>()) first->setFocus(Qt::ShortcutFocusReason);
    } else {
        m_pane->setFocus(Qt::ShortcutFocusReason);
    }
}

void CMainFrame::SetPrinterChooser(ReportPrinter::Chooser chooser)
{
    // The chooser is kept twice, here for printing messages and in m_printer for reports, so the
    // copy must come before the move.
    m_chooser = chooser;
    m_printer.SetChooser(std::move(chooser));
}

// True means go ahead and print; a chooser that was set replaces the dialog entirely.
bool CMainFrame::AskPrinter(QPrinter& printer)
{
    if (m_chooser) return m_chooser(printer, this);
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void CMainFrame::Print()
{
    // A system is open when it came from (or went to) a file; a new empty one has no report.
    if (!m_doc.GetPathName().empty()) {
        m_printer.Print(this, ReportText(m_doc), QString::fromStdString(m_doc.GetTitle()));
        return;
    }
    PrintMessages();
}

void CMainFrame::PrintMessages()
{
    QPrinter printer;
    if (AskPrinter(printer)) m_pane->print(&printer);
}

void CMainFrame::ShowAbout()
{
    CAboutDlg about(this);
    m_view->RunModal(about);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Asked before anything is torn down: a refusal keeps both the window and the console
    // connection.
    if (!m_commands.SaveModified()) {
        event->ignore();
        return;
    }
    m_view->Disconnect();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance here Qt delivers no drop, so a drag that holds no local file is turned
    // away at once.
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    activateWindow();
    m_commands.OpenDocument(path);
}

}  // namespace orvo::ui
