#pragma once
// A station's system file as it is when its turn comes: the campaign dials the number the file
// holds now, not the one it held when the campaign was made, and never writes prices into a
// file that has become something else.

#include <string>

namespace orvo {
class COrvoConfigureDoc;
}

namespace orvo::campaign {

// A regular file that begins with a system file's first section header.
bool IsSystemFile(const std::string& path);

// Reads the station's file into doc. Empty, or why the station cannot be worked:
// "the system file PATH is gone", "PATH is not a system file." ...
std::string ReadStationFile(const std::string& path, COrvoConfigureDoc& doc);

}  // namespace orvo::campaign
