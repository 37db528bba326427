#pragma once
// "Protocol Trace": a window of its own (no dialog's child, so the system edit dialog and the
// other window-modal dialogs that own the link leave it usable) with every frame of the
// connection as it happens, the answer events and time-outs highlighted; "Save Trace..." writes
// it as text for support, under the header line a --trace file has.

#include "protocol/frame_trace.h"

#include <QMainWindow>

#include <functional>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace orvo {

class ProtocolTraceWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ProtocolTraceWindow(QWidget* parent = nullptr);

    // The one window of the program, made on first use as a window without parent; it goes
    // with the top window `from` belongs to (the main window).
    static ProtocolTraceWindow& Shared(QWidget* from);
    // Shows and raises the shared window.
    static void ShowShared(QWidget* from);

    void Append(const TraceEvent& event);
    QString Text() const;
    // The first line of a saved trace: "# 2026-12-21 03:51:31 UTC  orvo-configure  link COM1".
    static QString HeaderLine();
    // Writes the text; false with the reason when the file cannot be written.
    bool SaveTo(const QString& path, QString& error) const;
    // Tests answer the file question themselves.
    void SetSavePathProvider(std::function<QString()> provider) { m_savePath = std::move(provider); }

private:
    void OnSave();
    void OnClear();
    void Render(const TraceEvent& event, bool follow = true);
    // The newest line in view, from its start: the time column stays on screen.
    void ShowNewest();
    void Rebuild();
    void UpdateSummary();
    bool Shown(const TraceEvent& event) const;

    QPlainTextEdit* m_text = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
    QCheckBox* m_showStatus = nullptr;
    std::vector<TraceEvent> m_all;
    int m_frames = 0;
    int m_acks = 0;
    int m_naks = 0;
    int m_timeouts = 0;
    int m_retries = 0;
    std::function<QString()> m_savePath;
    bool m_startPending = false;
};

}  // namespace orvo
