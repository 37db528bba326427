/*
 * Gathers the built-in PNG sizes into one icon, used when the icon theme has none of that name.
 */
#include "ui/program_icon.h"

namespace orvo::ui {

QIcon ProgramIcon()
{
    QIcon built;
    for (const int size : {16, 32, 48, 64, 128, 256})
        built.addFile(QStringLiteral(":/icons/orvo-configure-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QString::fromLatin1(kProgramIconName), built);
}

}  // namespace orvo::ui
