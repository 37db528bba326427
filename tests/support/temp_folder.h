#pragma once
// The Qt tests' temporary folder: made under the system's temporary folder with a name that
// says whose it is, and removed with everything in it when it goes out of scope. A test cannot
// go on without its folder, so one that cannot be made ends the run with the reason.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace orvo::test {

class TempFolder : public QTemporaryDir {
public:
    TempFolder() : QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvo-test-XXXXXX"))
    {
        if (!isValid()) qFatal("no temporary folder: %s", qPrintable(errorString()));
    }
};

}  // namespace orvo::test
