/*
 * Runs the new, open and save commands on the one open document and reports failures in message
 * boxes. New and open first pass through SaveModified, and a false result there stops them before
 * the document is touched. Saving ends in SaveTo, whether it starts from Save or from that prompt.
 * The documentChanged signal follows each attempt, failed ones included, so that the window can
 * catch up.
 */
#include "ui/document_commands.h"

#include "ui/identity_validation.h"

#include <QDir>
#include <QFileInfo>

namespace orvo::ui {

DocumentCommands::DocumentCommands(COrvoConfigureDoc& doc, Messages& messages, FileDialogs& fileDialogs,
                                   const ProgramSettings& settings, RecentFileList& recent, QObject* parent)
    : QObject(parent),
      m_doc(doc),
      m_messages(messages),
      m_fileDialogs(fileDialogs),
      m_settings(settings),
      m_recent(recent)
{
    // The hook captures this, so it must be removed before this object goes away.
    m_doc.SetRecentFileHook([this](const std::string& path) { m_recent.Add(QString::fromStdString(path)); });
}

// The document outlives the window.
DocumentCommands::~DocumentCommands() { m_doc.SetRecentFileHook({}); }

bool DocumentCommands::SaveModified()
{
    if (!m_doc.IsModified()) return true;
    const std::string text = "Save changes to " + m_doc.GetTitle() + "?";
    switch (m_messages.Show(
        {MessageIcon::kWarning, MessageButtons::kYesNoCancel, text, {}, {}, MessageAnswer::kYes})) {
    // A document without a path asks for one here, and cancelling that dialog returns false, which
    // also stops the command that asked.
    case MessageAnswer::kYes: return Save();
    case MessageAnswer::kNo: return true;
    default: return false;
    }
}

bool DocumentCommands::NewDocument()
{
    if (!SaveModified()) return false;
    const bool ok = m_doc.OnNewDocument();
    emit documentChanged();
    return ok;
}

bool DocumentCommands::OpenDocument(const QString& path, bool askToSave)
{
    if (askToSave && !SaveModified()) return false;
    // The same absolute form goes to the document and, on failure, to the recent list.
    const QString full = QFileInfo(path).absoluteFilePath();
    const DocResult result = m_doc.OnOpenDocument(full.toStdString());
    emit documentChanged();
    if (!result.ok) {
        m_recent.Remove(full);
        m_messages.Warning(result.message, result.detail);
        return false;
    }
    return true;
}

bool DocumentCommands::OpenWithDialog()
{
    const QString path = m_fileDialogs.OpenFileName(
        m_window, QStringLiteral("Open"), QString::fromStdString(m_settings.defaultDirectory), kDocumentFilter);
    if (path.isEmpty()) return false;
    return OpenDocument(path);
}

bool DocumentCommands::Save() { return SaveTo(QString::fromStdString(m_doc.GetPathName())); }

bool DocumentCommands::SaveTo(QString path)
{
    if (path.isEmpty()) {
        // A document titled "Site" is proposed as Site.ocf in the default directory.
        const QString proposed = QDir(QString::fromStdString(m_settings.defaultDirectory))
                                     .filePath(QString::fromStdString(m_doc.GetTitle()) + ".ocf");
        path = m_fileDialogs.SaveFileName(m_window, QStringLiteral("Save As"), proposed, kDocumentFilter,
                                          kSystemFileSuffix);
        if (path.isEmpty()) return false;
    }
    const DocResult result = m_doc.OnSaveDocument(path.toStdString());
    if (!result.ok) {
        m_messages.Warning(result.message, result.detail);
        emit documentChanged();
        return false;
    }
    // Reached only after a successful save, so a failed save under a new name does not switch the
    // path here.
    if (m_doc.GetPathName() != path.toStdString()) m_doc.SetPathName(path.toStdString(), true);
    emit documentChanged();
    WarnAboutLongLines(m_messages, m_doc);
    return true;
}

}  // namespace orvo::ui
