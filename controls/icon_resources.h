// The program's icons in the Qt resource system, by their resource number.
#pragma once

#include <QIcon>
#include <QString>

QString IconResourcePath(int number);
// Icon 128 with every size it is drawn in, for windows and the task bar.
QIcon ProgramIcon();
