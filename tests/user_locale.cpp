// Test binaries take the locale of their environment at start, as the desktop toolkit does for
// the programs, so the same tests registered again with LC_ALL=de_DE.UTF-8 or ja_JP.UTF-8 run
// the code the way a user outside the C locale does.
#include <clocale>

namespace {
const bool kUserLocale = std::setlocale(LC_ALL, "") != nullptr;
}
