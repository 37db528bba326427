/*
 * Keeps a live record of trace events and shows those the filter lets through. Shared builds the
 * single window, replays the hub's history through Append and then connects Append to the hub's
 * signal, so old and new events take the same path: stored in m_all, counted and, if Shown agrees,
 * written by Render. Because m_all holds the hidden events too, Rebuild can refill the view when
 * the check box changes. Saving takes its text from the view, so a file holds the lines shown at
 * that moment.
 */
#include "ui/protocol_trace_window.h"

#include "operation/protocol_trace_hub.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace orvo {

namespace {

QColor EventColour(const TraceEvent& e)
{
    switch (e.kind) {
    case TraceKind::kAck: return QColor(0x1B, 0x6E, 0x20);  // green
    case TraceKind::kNak: return QColor(0xB7, 0x1C, 0x1C);  // red
    case TraceKind::kTimeout: return QColor(0xB7, 0x1C, 0x1C);
    case TraceKind::kRetry: return QColor(0xAD, 0x5A, 0x00);  // amber
    case TraceKind::kNote: return QColor(0x60, 0x60, 0x60);   // grey
    // An invalid colour tells Render to set no foreground, so the line keeps the view's normal
    // text colour.
    default: return QColor();
    }
}

}  // namespace

ProtocolTraceWindow::ProtocolTraceWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("protocolTraceWindow"));
    setWindowTitle(QStringLiteral("Protocol Trace"));
    // Open, it does not keep the program running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_text = new QPlainTextEdit(central);
    m_text->setObjectName(QStringLiteral("traceText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past this many lines the view drops its oldest by itself; m_all has a limit of its own in
    // Append.
    m_text->setMaximumBlockCount(50000);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAccessibleName(QStringLiteral("Frames exchanged with the console"));
    m_summary = new QLabel(central);
    m_summary->setObjectName(QStringLiteral("traceSummary"));
    m_save = new QPushButton(QStringLiteral("&Save Trace..."), central);
    m_save->setObjectName(QStringLiteral("saveTraceButton"));
    m_clear = new QPushButton(QStringLiteral("C&lear"), central);
    m_clear->setObjectName(QStringLiteral("clearTraceButton"));
    m_showStatus = new QCheckBox(QStringLiteral("Show status te&xts"), central);
    m_showStatus->setObjectName(QStringLiteral("showStatusTextsCheck"));
    auto* close = new QPushButton(QStringLiteral("Close"), central);
    close->setObjectName(QStringLiteral("closeTraceButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_showStatus);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(980, 520);

    connect(m_save, &QPushButton::clicked, this, &ProtocolTraceWindow::OnSave);
    connect(m_clear, &QPushButton::clicked, this, &ProtocolTraceWindow::OnClear);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The box changes only what is displayed: Rebuild filters the stored events again and leaves
    // the counts alone.
    connect(m_showStatus, &QCheckBox::toggled, this, &ProtocolTraceWindow::Rebuild);
    m_summary->setText(QStringLiteral("No frames yet."));
}

ProtocolTraceWindow& ProtocolTraceWindow::Shared(QWidget* from)
{
    // The pointer turns null when the window is destroyed, so the next call builds a new one and
    // fills it from the hub's history.
    static QPointer<ProtocolTraceWindow> window;
    if (!window) {
        window = new ProtocolTraceWindow;
        // Closing only hides the window: it goes on collecting events and comes back with its
        // text.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The top window of the program (a dialog's own parents up to the main window).
        QWidget* top = from != nullptr ? from->window() : nullptr;
        while (top != nullptr && top->parentWidget() != nullptr) top = top->parentWidget()->window();
        // The window has no parent to delete it, so the end of the top window does that instead.
        if (top != nullptr) QObject::connect(top, &QObject::destroyed, window.data(), &QObject::deleteLater);
        // Replayed before the signal is connected, so earlier events stand above the ones that
        // arrive from now on.
        for (const TraceEvent& e : ProtocolTraceHub::Instance().History()) window->Append(e);
        QObject::connect(&ProtocolTraceHub::Instance(), &ProtocolTraceHub::eventAdded, window.data(),
                         &ProtocolTraceWindow::Append);
    }
    return *window;
}

void ProtocolTraceWindow::ShowShared(QWidget* from)
{
    ProtocolTraceWindow& w = Shared(from);
    // Read before show(), which would make it true. A window already on screen is only raised and
    // keeps its scroll position.
    const bool opening = !w.isVisible();
    w.show();
    if (opening) w.ShowNewest();
    w.raise();
    w.activateWindow();
}

// The engine's step texts ("Sending message...") repeat what the frames and answers say.
bool ProtocolTraceWindow::Shown(const TraceEvent& event) const
{
    // Only notes are ever hidden; frames, answers, time-outs and retries pass whatever the box
    // says.
    if (event.kind != TraceKind::kNote || m_showStatus->isChecked()) return true;
    const std::string& t = event.text;
    // The length test keeps size() - 3 from wrapping round on short texts. "Sending message..."
    // has 18 characters, so the compare starts at 15, finds the dots and hides the note; a bare
    // "..." stays visible.
    return !(t.size() > 3 && t.compare(t.size() - 3, 3, "...") == 0) && t != "ACK received." &&
           t != "NAK received." && t != "Message verified." && t != "Sending ACK." && t != "Sending NAK.";
}

void ProtocolTraceWindow::Append(const TraceEvent& event)
{
    // Removing from the front moves every later element, so 5000 go at once: the size falls from
    // 50000 to 45000 and the next removal is 5000 events away. The counters are not reduced; they
    // count since the last clear, not what is still held.
    if (m_all.size() >= 50000) m_all.erase(m_all.begin(), m_all.begin() + 5000);
    m_all.push_back(event);
    switch (event.kind) {
    case TraceKind::kFrame: ++m_frames; break;
    case TraceKind::kAck: ++m_acks; break;
    case TraceKind::kNak: ++m_naks; break;
    case TraceKind::kTimeout: ++m_timeouts; break;
    case TraceKind::kRetry: ++m_retries; break;
    default: break;
    }
    // The event is stored and counted even when hidden, so ticking the box later can still bring
    // it up.
    if (Shown(event)) Render(event);
    UpdateSummary();
}

void ProtocolTraceWindow::Render(const TraceEvent& event, bool follow)
{
    QTextCharFormat format;
    const QColor colour = EventColour(event);
    if (colour.isValid()) format.setForeground(colour);
    if (event.Highlighted()) format.setFontWeight(QFont::Bold);
    // Writes through a cursor of its own, which works although the view is read-only for the user
    // and leaves the view's own cursor where it is.
    QTextCursor cursor(m_text->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block. Starting another for the first line would leave a
    // blank line at the top of the view and of a saved trace.
    if (!m_text->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(QString::fromStdString(FormatTraceLine(event)), format);
    if (follow) ShowNewest();
}

void ProtocolTraceWindow::ShowNewest()
{
    // A cursor made from a block stands at the block's start, which keeps the view at the left
    // edge of a long line.
    QTextCursor start(m_text->document()->lastBlock());
    m_text->setTextCursor(start);
    m_text->ensureCursorVisible();
    m_text->horizontalScrollBar()->setValue(m_text->horizontalScrollBar()->minimum());
    // The layout of new lines finishes later and may scroll to their ends: once it has, the
    // view goes back to the start of the lines, where the times are.
    if (m_startPending) return;
    // One pending timer serves a whole burst of events. With `this` as its context it does not
    // fire once the window is gone.
    m_startPending = true;
    QTimer::singleShot(0, this, [this] {
        m_startPending = false;
        m_text->horizontalScrollBar()->setValue(m_text->horizontalScrollBar()->minimum());
    });
}

void ProtocolTraceWindow::Rebuild()
{
    // Refills the view from m_all without following each line; a single ShowNewest at the end does
    // the scrolling.
    m_text->clear();
    for (const TraceEvent& e : m_all)
        if (Shown(e)) Render(e, false);
    ShowNewest();
}

void ProtocolTraceWindow::UpdateSummary()
{
    m_summary->setText(QStringLiteral("%1 frames, %2 ACK, %3 NAK, %4 time-outs, %5 retries")
                           .arg(m_frames)
                           .arg(m_acks)
                           .arg(m_naks)
                           .arg(m_timeouts)
                           .arg(m_retries));
}

QString ProtocolTraceWindow::Text() const { return m_text->toPlainText(); }

QString ProtocolTraceWindow::HeaderLine()
{
    const std::string link = ProtocolTraceHub::Instance().Link();
    // An empty link name is written as "none", so the header always has a value in that place.
    return QString::fromStdString(TraceHeaderLine("orvo-configure", link.empty() ? "none" : link));
}

bool ProtocolTraceWindow::SaveTo(const QString& path, QString& error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    // The view's text has no line break at its end, so one is added to finish the last line.
    const QByteArray bytes = (HeaderLine() + QLatin1Char('\n') + Text() + QLatin1Char('\n')).toUtf8();
    // Small writes may only reach the buffer, so a full disk can first show at the flush; both are
    // checked before success is reported.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void ProtocolTraceWindow::OnSave()
{
    const QString path = m_savePath ? m_savePath()
                                    : QFileDialog::getSaveFileName(
                                          this, QStringLiteral("Save Trace"), QStringLiteral("orvo-trace.txt"),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    // An empty path means the question was cancelled, which is no error.
    if (path.isEmpty()) return;
    QString error;
    if (!SaveTo(path, error)) {
        QMessageBox::warning(this, QStringLiteral("Save Trace"),
                             QStringLiteral("The trace could not be written to %1: %2").arg(path, error));
    }
}

void ProtocolTraceWindow::OnClear()
{
    m_text->clear();
    // The stored events must go as well, or the next Rebuild would bring the cleared lines back.
    // The hub is not touched here.
    m_all.clear();
    m_frames = m_acks = m_naks = m_timeouts = m_retries = 0;
    m_summary->setText(QStringLiteral("No frames yet."));
}

}  // namespace orvo
