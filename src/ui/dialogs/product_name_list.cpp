#include "ui/dialogs/product_name_list.h"

#include "ui/dialogs/record_text.h"

#include "model/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <string>

namespace orvo::ui {

QStringList ProductNameList::DefaultFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders << data + QStringLiteral("/orvo-configure");
    }
    return folders;
}

QStringList ProductNameList::Load(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // The same open rules as a system file: regular files of sane size only, never
        // blocking on a FIFO or reading a device without end.
        const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
        std::string bytes;
        if (!ReadFileLocked(QFile::encodeName(path).toStdString(), bytes).Ok()) continue;
        return Parse(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    return {};
}

QStringList ProductNameList::Parse(const QByteArray& bytes)
{
    QStringList names;
    std::string piece;
    bool open = false;  // a piece has begun and not yet ended
    auto finish = [&] {
        // A name ends at a zero byte, as a C string would.
        const auto zero = piece.find('\0');
        if (zero != std::string::npos) piece.resize(zero);
        names << FromRecord(piece);
        piece.clear();
        open = false;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A list written on Windows ends its lines with CR LF; the CR belongs to the break.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        open = true;
        if (c == '\n') {
            finish();
            continue;
        }
        piece += c;
        if (static_cast<int>(piece.size()) == kPieceLength) finish();
    }
    if (open) finish();
    return names;
}

}  // namespace orvo::ui
