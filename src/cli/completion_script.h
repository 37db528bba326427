#pragma once
// The bash completion of orvoconf, written from the verbs' own option tables, so a new verb or
// option completes without anyone editing a script. `orvoconf --bash-completion` prints it; the
// build installs what it prints.

#include <string>

namespace orvo::cli {

std::string BashCompletionScript();

}  // namespace orvo::cli
