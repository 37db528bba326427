#pragma once
// The list of product names offered by the Product Names dialog, kept in "product names.txt".
// The file is looked for in the program's folder first, then in the orvo-configure folder of
// each XDG data folder; the first one that opens as a regular file of at most 16 MiB is read,
// and none at all gives no names. The tool only reads the file. It is Windows-1252 text read in pieces that end
// after a line break or after 59 characters, whichever comes first; every piece without its line break is one
// name, in file order, so a long line gives several names and an empty line an empty one.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvo::ui {

class ProductNameList {
public:
    static constexpr const char* kFileName = "product names.txt";
    static constexpr int kPieceLength = 59;

    // The program's folder, then every XDG data folder's orvo-configure subfolder.
    static QStringList DefaultFolders();

    // The names of the first list file in folders that can be opened; empty when none can.
    static QStringList Load(const QStringList& folders);

    // The names in the bytes of a list file.
    static QStringList Parse(const QByteArray& bytes);
};

}  // namespace orvo::ui
