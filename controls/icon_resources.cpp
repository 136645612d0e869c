#include "controls/icon_resources.h"

#include "resources/dialog_templates.h"

QString IconResourcePath(int number) { return QStringLiteral(":/icons/%1.png").arg(number); }

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(kProgramIcon).arg(size), QSize(size, size));
    return icon;
}
