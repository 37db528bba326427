#pragma once
// The document commands of the main window (new, open, save, save-if-modified) with the
// standard prompts and failure boxes. Everything that changes which system is open goes
// through here, so the window title and the recent-file list follow.

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "settings/program_settings.h"
#include "ui/file_dialogs.h"
#include "ui/recent_file_list.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace orvo::ui {

inline constexpr const char* kDocumentFilter = "OrvoConf Files (*.ocf)";
inline constexpr const char* kSystemFileFilter = "Orvo Config Files (*.ocf)";
inline constexpr const char* kSystemFileSuffix = "ocf";

class DocumentCommands : public QObject {
    Q_OBJECT
public:
    DocumentCommands(COrvoConfigureDoc& doc, Messages& messages, FileDialogs& fileDialogs,
                     const ProgramSettings& settings, RecentFileList& recent, QObject* parent = nullptr);
    ~DocumentCommands() override;

    void SetWindow(QWidget* window) { m_window = window; }

    COrvoConfigureDoc& Doc() { return m_doc; }

    // "Save changes to <title>?" when modified: Yes saves, No discards; false for Cancel or
    // a failed save.
    bool SaveModified();
    // Clears the document after SaveModified.
    bool NewDocument();
    // Opens path into the document; askToSave first offers to save a modified document.
    // Failures are shown in a warning box; a file that cannot be opened leaves the recent list.
    bool OpenDocument(const QString& path, bool askToSave = true);
    // Ctrl+O: the open dialog, then OpenDocument.
    bool OpenWithDialog();
    // Ctrl+S: saves to the document's path, asking for one when it has none.
    bool Save();
    // Saves to path; an empty path asks for one. Failures are shown in a warning box.
    bool SaveTo(QString path);

    // Tell the window that the document was changed from outside (title, flags).
    void NotifyChanged() { emit documentChanged(); }

signals:
    void documentChanged();

private:
    COrvoConfigureDoc& m_doc;
    Messages& m_messages;
    FileDialogs& m_fileDialogs;
    const ProgramSettings& m_settings;
    RecentFileList& m_recent;
    QPointer<QWidget> m_window;
};

}  // namespace orvo::ui
