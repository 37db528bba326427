#pragma once
// Shared pieces of the desktop tests: scripted file dialogs, a main() that points the user's
// configuration folder at a temporary directory, and a small file writer.

#include "model/orvo_configure_doc.h"
#include "support/temp_folder.h"
#include "ui/file_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <deque>

namespace orvo::test {

// Answers each kind of file dialog from its own queue (empty: cancelled) and records the calls.
class ScriptedFileDialogs : public ui::FileDialogs {
public:
    struct Call {
        QString kind;
        QString title;
        QString start;  // folder or proposed path
        QString filter;
    };

    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> folderAnswers;
    std::vector<Call> calls;

    QString OpenFileName(QWidget*, const QString& title, const QString& folder, const QString& filter) override
    {
        calls.push_back({"open", title, folder, filter});
        return Next(openAnswers);
    }
    QString SaveFileName(QWidget*, const QString& title, const QString& proposed, const QString& filter,
                         const QString&) override
    {
        calls.push_back({"save", title, proposed, filter});
        return Next(saveAnswers);
    }
    QString ExistingFolder(QWidget*, const QString& title, const QString& folder) override
    {
        calls.push_back({"folder", title, folder, {}});
        return Next(folderAnswers);
    }

private:
    static QString Next(std::deque<QString>& answers)
    {
        if (answers.empty()) return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Names of the input controls of a dialog that no label names (QLabel::setBuddy), so a
// screen reader or a keyboard mnemonic cannot reach them.
inline QStringList ControlsWithoutLabel(QWidget& dialog)
{
    QStringList missing;
    const auto labels = dialog.findChildren<QLabel*>();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->inherits("QLineEdit") && !w->inherits("QComboBox") && !w->inherits("QPlainTextEdit")) continue;
        if (w->parentWidget() != nullptr && w->parentWidget()->inherits("QComboBox")) continue;
        const bool named = std::any_of(labels.begin(), labels.end(), [w](QLabel* l) { return l->buddy() == w; });
        if (!named) missing << w->objectName();
    }
    return missing;
}

// A system file with the given identity, written through the document itself.
inline QString WriteSystem(const QString& path, const std::string& name, int pumpMaker = 0)
{
    COrvoConfigureDoc doc;
    doc.OnNewDocument();
    doc.m_strSystemName = name;
    doc.m_strLocation = "Main Street 1\r\nSpringfield";
    doc.m_strTelephone = "555-0100";
    doc.m_config.pumpMaker = pumpMaker;
    const DocResult saved = doc.OnSaveDocument(path.toStdString());
    if (!saved.ok) qFatal("cannot write %s: %s", qPrintable(path), saved.message.c_str());
    return path;
}

// The configuration folder must be set before QApplication and QSettings read it.
template <typename TestClass>
int RunWithPrivateConfig(int argc, char** argv)
{
    orvo::test::TempFolder config;
    if (!config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace orvo::test

#define ORVO_UI_TEST_MAIN(TestClass) \
    int main(int argc, char** argv) { return orvo::test::RunWithPrivateConfig<TestClass>(argc, argv); }
