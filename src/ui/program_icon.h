#pragma once
// The program's icon, compiled into the program so a run from the build tree shows it too;
// an icon theme that carries "orvo-configure" (an installed program) takes precedence.

#include <QIcon>

namespace orvo::ui {

inline constexpr const char* kProgramIconName = "orvo-configure";

QIcon ProgramIcon();

}  // namespace orvo::ui
