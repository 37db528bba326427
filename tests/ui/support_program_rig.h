#pragma once
// The desktop program of a case: a folder of its own that the program settings point at,
// scripted messages and file dialogs, and the program started on them.

#include "support_ui.h"

#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace orvo::test {

class ProgramRig {
protected:
    // A new folder; the user's settings cleared but for that folder and port COM1; no messages
    // and no file dialog answers.
    void ResetProgramRig()
    {
        m_dir = std::make_unique<TempFolder>();
        QVERIFY(m_dir->isValid());
        auto settings = SettingsScope().Open();
        settings->clear();
        SaveProgramSettings(*settings, {0, "COM1", m_dir->path().toStdString()});
        m_messages.Clear();
        m_files = {};
    }

    // A new program on the scripted messages and file dialogs, started with these arguments.
    bool Start(const QStringList& arguments)
    {
        m_app = std::make_unique<ui::COrvoConfigureApp>();
        m_app->SetMessages(&m_messages);
        m_app->SetFileDialogs(&m_files);
        return m_app->InitInstance(QStringList{"orvo-configure"} + arguments);
    }
    ui::CMainFrame& Frame() { return *m_app->Frame(); }
    QString Path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<TempFolder> m_dir;
    ScriptedMessages m_messages;
    ScriptedFileDialogs m_files;
    std::unique_ptr<ui::COrvoConfigureApp> m_app;
};

}  // namespace orvo::test
