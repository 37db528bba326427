/*
 * Keeps a short list of absolute file paths in step with the settings. The constructor loads it;
 * Add and Remove change the list in memory, then Store rewrites the whole group and emits changed.
 */
#include "ui/recent_file_list.h"

#include <QFileInfo>

namespace orvo::ui {

namespace {
constexpr const char* kGroup = "Recent File List";
QString Key(int i) { return QStringLiteral("File%1").arg(i + 1); }
}  // namespace

RecentFileList::RecentFileList(SettingsScope scope, QObject* parent) : QObject(parent), m_scope(std::move(scope))
{
    auto settings = m_scope.Open();
    settings->beginGroup(kGroup);
    for (int i = 0; i < kSize; ++i) {
        const QString path = settings->value(Key(i)).toString();
        // Empty and repeated entries are skipped, so gaps close up: File1 and File3 alone load as
        // a list of two.
        if (!path.isEmpty() && !m_files.contains(path)) m_files.append(path);
    }
    settings->endGroup();
}

void RecentFileList::Add(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    // Taking the path out first moves a known file to the front instead of listing it twice.
    m_files.removeAll(full);
    m_files.prepend(full);
    while (m_files.size() > kSize) m_files.removeLast();
    Store();
}

void RecentFileList::Remove(const QString& path)
{
    // Tries the absolute form and the path as given, since loaded entries are not made absolute.
    // Nothing is written when neither was listed.
    if (m_files.removeAll(QFileInfo(path).absoluteFilePath()) + m_files.removeAll(path) > 0) Store();
}

void RecentFileList::Store()
{
    auto settings = m_scope.Open();
    settings->beginGroup(kGroup);
    // Clears the group first, so a list shortened from four to three leaves no old File4 behind.
    settings->remove(QString());
    for (int i = 0; i < m_files.size(); ++i) settings->setValue(Key(i), m_files.at(i));
    settings->endGroup();
    settings->sync();
    emit changed();
}

}  // namespace orvo::ui
