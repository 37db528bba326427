/*
 * Shows the main menu and runs what its buttons start as a chain of modal dialogs over the one
 * document held by the document commands. Creating and opening a system meet in
 * ContinueWithSystem, which goes on to the editor only after the Edit answer. The dialogs built
 * here run through RunModal, so one replaced runner covers them, and NotifyChanged follows the
 * steps that may have altered the document. Console calls are handed to m_link, which may be null:
 * connecting and retrieving then show an error box and return kNoConnection.
 */
#include "ui/orvo_configure_view.h"

#include "ui/create_system_dlg.h"
#include "ui/dialogs/record_text.h"
#include "ui/document_commands.h"
#include "ui/main_frame.h"
#include "ui/retrieve_or_edit_dlg.h"
#include "ui/station_actions.h"
#include "ui/stations_dlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

namespace orvo::ui {

namespace {

// The button has no parent yet; adding it to the view's layout gives it one. With the Fixed policy
// it keeps its size hint, or 230 by 36 where the hint is smaller.
QPushButton* MenuButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumSize(230, 36);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Any number outside 1 to 5, such as 0 or a negative one, reads as None.
const char* PumpMakerLine(std::int32_t maker)
{
    switch (maker) {
    case 1: return "Pump Maker: APS\n";
    case 2: return "Pump Maker: Bennett\n";
    case 3: return "Pump Maker: Gilbarco\n";
    case 4: return "Pump Maker: Tokheim\n";
    case 5: return "Pump Maker: Wayne\n";
    default: return "Pump Maker: None\n";
    }
}

template <std::size_t N>
QString ArrayText(const std::array<char, N>& bytes)
{
    // A field filled to its last byte has no terminator, so the search stops at the end of the
    // array. The bytes A, 1, 0, x give "A1"; four bytes without a zero give all four.
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return FromRecord(std::string(bytes.begin(), end));
}

}  // namespace

COrvoConfigureView::COrvoConfigureView(CMainFrame& frame, DocumentCommands& commands, Messages& messages,
                                       FileDialogs& fileDialogs, ProgramSettings& settings, QWidget* parent)
    : QWidget(parent),
      m_frame(frame),
      m_commands(commands),
      m_messages(messages),
      m_fileDialogs(fileDialogs),
      m_settings(settings),
      m_runModal([](QDialog& dialog) { return dialog.exec(); })
{
    setObjectName(QStringLiteral("mainMenuView"));
    // The letters after & are the Alt keys and must stay distinct: C, E, T, P and X.
    auto* create = MenuButton(QStringLiteral("&Create New System..."), QStringLiteral("createSystemButton"));
    auto* open = MenuButton(QStringLiteral("&Edit/Review Existing System..."), QStringLiteral("openSystemButton"));
    auto* stations = MenuButton(QStringLiteral("S&tations..."), QStringLiteral("stationsButton"));
    auto* settingsButton = MenuButton(QStringLiteral("&Program Settings..."),
                                      QStringLiteral("programSettingsButton"));
    auto* exitButton = MenuButton(QStringLiteral("E&xit Program"), QStringLiteral("exitButton"));

    auto* layout = new QVBoxLayout(this);
    // The stretches above and below keep the column of buttons centred when the window grows.
    layout->addStretch();
    for (QPushButton* button : {create, open, stations, settingsButton, exitButton})
        layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(create, &QPushButton::clicked, this, &COrvoConfigureView::OnCreateNewSystem);
    connect(open, &QPushButton::clicked, this, &COrvoConfigureView::OnOpenExistingSystem);
    connect(stations, &QPushButton::clicked, this, &COrvoConfigureView::OnStations);
    connect(settingsButton, &QPushButton::clicked, this, &COrvoConfigureView::OnProgramSettings);
    connect(exitButton, &QPushButton::clicked, this, &COrvoConfigureView::OnExitProgram);
}

COrvoConfigureDoc& COrvoConfigureView::Doc() { return m_commands.Doc(); }

void COrvoConfigureView::OnCreateNewSystem()
{
    // Creating clears the document, so unsaved changes are offered for saving first.
    if (!m_commands.SaveModified()) return;
    CCreateSystemDlg dialog(Doc(), m_messages, m_fileDialogs, m_settings, window());
    const int result = RunModal(dialog);
    // Told before the result is looked at, because a cancelled dialog may already have cleared the
    // document.
    m_commands.NotifyChanged();
    if (result != QDialog::Accepted) return;
    ContinueWithSystem();
}

void COrvoConfigureView::OnOpenExistingSystem()
{
    const QString path = m_fileDialogs.OpenFileName(window(), QStringLiteral("Open Orvo Configuration"),
                                                    QString::fromStdString(m_settings.defaultDirectory),
                                                    kSystemFileFilter);
    // An empty path means the file dialog was cancelled, which needs no error box.
    if (path.isEmpty()) return;
    if (!m_commands.OpenDocument(path)) {
        m_messages.Error("Unable to open " + QFileInfo(path).fileName().toStdString());
        return;
    }
    ContinueWithSystem();
}

void COrvoConfigureView::ContinueWithSystem()
{
    {
        // The block destroys the choice dialog before the editor opens. Any answer but Edit
        // returns to the menu, with the document as that dialog left it.
        CRetrieveOrEditDlg choice(*this, window());
        const int result = RunModal(choice);
        m_commands.NotifyChanged();
        if (result != CRetrieveOrEditDlg::kEditResult) return;
    }
    EditOpenSystem();
}

void COrvoConfigureView::EditOpenSystem()
{
    ShowSystemSummary();
    // Without an editor set, only the summary is shown.
    if (m_systemEditor) m_systemEditor();
    m_commands.NotifyChanged();
    // The last window of the session (a progress window after Finish) may have taken the
    // focus with it; the user carries on here, or in the window that was opened from (the
    // station list), which blocks this one: activating this one would send the keys nowhere.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window()) {
        modal->activateWindow();
        return;
    }
    window()->activateWindow();
    // The buttons became children in the order the layout took them, so the first one found is
    // Create New System.
    if (auto* first = findChild<QPushButton*>()) first->setFocus(Qt::ActiveWindowFocusReason);
}

void COrvoConfigureView::OnStations()
{
    CStationsDlg dialog(m_settings.defaultDirectory, window());
    // The actions need the dialog's own address, so they are set once it has been built.
    dialog.SetActions(MakeStationActions(*this, &dialog));
    RunModal(dialog);
}

void COrvoConfigureView::OnProgramSettings()
{
    // Until a factory is set, the button does nothing.
    if (!m_settingsDialog) return;
    // Building the dialog lists the ports and modems, which may take a moment.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The dialog has a parent but is owned here: deleting it on return also takes it off the
    // parent's list, so dialogs do not pile up on the window.
    std::unique_ptr<QDialog> dialog(m_settingsDialog(window()));
    // Override cursors stack, so each one set needs its restore; doing it before RunModal keeps
    // the wait cursor off the open dialog.
    QApplication::restoreOverrideCursor();
    if (dialog) RunModal(*dialog);
}

void COrvoConfigureView::OnExitProgram()
{
    // Queued, so the button's click handler has returned before the window starts to close.
    QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
}

void COrvoConfigureView::ShowSystemSummary()
{
    const COrvoConfigureDoc& doc = Doc();
    const ConsoleConfig& config = doc.m_config;
    m_frame.AppendMessage(QStringLiteral("Serial Number: %1\n").arg(ArrayText(config.serialNumber)));
    m_frame.AppendMessage(QStringLiteral("Version Number: %1\n").arg(ArrayText(config.firmwareVersion)));
    m_frame.AppendMessage(QString::fromLatin1(PumpMakerLine(config.pumpMaker)));
    m_frame.AppendMessage(QStringLiteral("Last date of synchronization: %1\n").arg(FromRecord(doc.m_strLastSync)));
}

bool COrvoConfigureView::IsConnected() const { return m_link != nullptr && m_link->IsConnected(); }

LinkResult COrvoConfigureView::Connect()
{
    if (m_link == nullptr) {
        m_messages.Error(kNoConsoleMessage);
        return LinkResult::kNoConnection;
    }
    m_link->Connect();
    // The outcome is read from the link's state afterwards, so kDone means the connection is up
    // now, not merely that an attempt was made.
    return m_link->IsConnected() ? LinkResult::kDone : LinkResult::kNoConnection;
}

LinkResult COrvoConfigureView::ConnectChoice()
{
    if (m_link == nullptr) {
        m_messages.Error(kNoConsoleMessage);
        return LinkResult::kNoConnection;
    }
    m_link->ConnectChoice(window());
    // Leaving the choice without a connection is reported just like a failed attempt.
    return m_link->IsConnected() ? LinkResult::kDone : LinkResult::kNoConnection;
}

LinkResult COrvoConfigureView::RetrieveFromOrvo()
{
    // The link's own result is passed on unchanged, unlike the connect calls, which form theirs
    // from IsConnected.
    if (m_link != nullptr) return m_link->RetrieveFromOrvo();
    m_messages.Error(kNoConsoleMessage);
    return LinkResult::kNoConnection;
}

void COrvoConfigureView::Disconnect()
{
    // Without a link there is nothing to end, so no box appears and callers need not test first.
    if (m_link != nullptr) m_link->Disconnect();
}

void COrvoConfigureView::PostNewDocument()
{
    // The queued call runs only after control is back in the event loop, so the caller can finish
    // with the present document. With m_commands as context, the call is dropped if that object is
    // destroyed first.
    QMetaObject::invokeMethod(
        &m_commands, [this] { m_commands.NewDocument(); }, Qt::QueuedConnection);
}

}  // namespace orvo::ui
