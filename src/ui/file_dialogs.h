#pragma once
// The file dialogs of the program behind one interface, so tests can script the answers.
// An empty result means the user cancelled.

#include <QString>

class QWidget;

namespace orvo::ui {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An existing file; the read-only box is never offered.
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    // A file to write; asks before replacing an existing one. proposed is a full path.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter, const QString& defaultSuffix) = 0;
    // An existing folder.
    virtual QString ExistingFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
};

class QtFileDialogs : public FileDialogs {
public:
    QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                         const QString& defaultSuffix) override;
    QString ExistingFolder(QWidget* parent, const QString& title, const QString& folder) override;
};

}  // namespace orvo::ui
