#include "tools/ctl/ctl_port.h"

#include <QSettings>
#include <QString>

std::wstring StoredComPort() {
    // The dialog program's profile; read only, --port is never stored.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quarnex"),
                       QStringLiteral("hvx5170util"));
    settings.beginGroup(QStringLiteral("Hvx5170Util"));
    return settings.value(QStringLiteral("ComPort")).toString().toStdWString();
}

std::wstring ChoosePortText(const std::optional<std::wstring>& portOption,
                            const std::wstring& stored,
                            const std::vector<std::wstring>& discovered) {
    if (portOption) {
        return *portOption;
    }
    if (!stored.empty()) {
        return stored;
    }
    return discovered.empty() ? std::wstring() : discovered.front();
}
