#pragma once
// "Protocol Trace": a non-modal window with every frame of the connection as it happens, the
// answer events and time-outs highlighted; "Save Trace..." writes it as text for support.

#include "protocol/frame_trace.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace orvo {

class ProtocolTraceWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProtocolTraceWindow(QWidget* parent = nullptr);

    // The one window of the program, made on first use.
    static ProtocolTraceWindow& Shared(QWidget* parent);
    // Raises the shared window.
    static void ShowShared(QWidget* parent);

    void Append(const TraceEvent& event);
    QString Text() const;
    // Writes the text; false with the reason when the file cannot be written.
    bool SaveTo(const QString& path, QString& error) const;
    // Tests answer the file question themselves.
    void SetSavePathProvider(std::function<QString()> provider) { m_savePath = std::move(provider); }

private:
    void OnSave();
    void OnClear();
    void Render(const TraceEvent& event);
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
};

}  // namespace orvo
