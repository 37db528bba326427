#include "ui/text_viewer.h"

#include "settings/program_settings.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace orvo::ui {

QString DesktopTextViewer::Program() const
{
    auto settings = m_scope.Open();
    settings->beginGroup(QString::fromLatin1(kSettingsGroup));
    return settings->value(QString::fromLatin1(kTextViewerKey)).toString().trimmed();
}

bool DesktopTextViewer::Show(const QString& path)
{
    // An absolute path can never be taken for an option of the viewer.
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString program = Program();
    if (!program.isEmpty()) return QProcess::startDetached(program, {file});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace orvo::ui
