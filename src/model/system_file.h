#pragma once
// The system file (.ocf): identity then every configuration item, one value per line, CR LF
// line ends. Reading never fails: a damaged file yields what could be read and reset values
// for the rest, and every value read is brought into its domain.

#include <string>
#include <string_view>

namespace orvo {

class COrvoConfigureDoc;

std::string WriteSystemFile(const COrvoConfigureDoc& doc);

// A file of another kind that the program itself writes (a campaign journal is an SQLite
// database): read as a system it would be all defaults, and saved over it would be lost.
bool IsForeignFile(std::string_view bytes);

// Whether bytes begin as every system file does, with its first section header on a line of
// its own. A damaged system file still does; text of any other kind, or nothing, does not.
bool IsSystemFileText(std::string_view bytes);

// Fills doc from the file's bytes. The caller clears doc first (DeleteContents).
void ReadSystemFile(std::string_view bytes, COrvoConfigureDoc& doc);

// Document flags read as any nonzero number are 1; configuration values outside their
// domains get their defaults. Returns how many values were replaced.
int BringDocumentIntoDomains(COrvoConfigureDoc& doc);

}  // namespace orvo
