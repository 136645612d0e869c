#include "tools/ctl/ctl_port.h"

#include "resources/profile_key.h"
#include "tools/ctl/profile_file.h"

std::wstring StoredComPort() {
    // The dialog program's profile; read only, --port is never stored.
    const std::string key = kStoredPortKey;
    return StoredProfileValue(kProfileOrganisation, kProfileApplication, std::wstring(key.begin(), key.end()))
        .value_or(std::wstring());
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
