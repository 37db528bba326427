#pragma once
// The recently used system files, newest first, kept in group "Recent File List" as
// File1..File4 and written at every change so a crash loses nothing.

#include "settings/settings_scope.h"

#include <QObject>
#include <QStringList>

namespace orvo::ui {

class RecentFileList : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 4;

    explicit RecentFileList(SettingsScope scope, QObject* parent = nullptr);

    const QStringList& Files() const { return m_files; }
    void Add(const QString& path);
    void Remove(const QString& path);

signals:
    void changed();

private:
    void Store();

    SettingsScope m_scope;
    QStringList m_files;
};

}  // namespace orvo::ui
