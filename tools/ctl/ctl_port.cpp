#include "tools/ctl/ctl_port.h"

#include <QSettings>
#include <QString>

#include "resources/profile_key.h"

std::wstring StoredComPort() {
    // The dialog program's profile; read only, --port is never stored.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QString::fromLatin1(kProfileOrganisation),
                             QString::fromLatin1(kProfileApplication));
    return settings.value(QString::fromLatin1(kStoredPortKey)).toString().toStdWString();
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
