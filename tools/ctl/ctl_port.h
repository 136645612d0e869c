// Which port the tool opens: --port, else the dialog program's stored
// "ComPort", else the first port discovered.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The dialog program's "ComPort" (group "Hvx5170Util" of the per-user profile
// of "Quarnex"/"hvx5170util"); empty when absent.
std::wstring StoredComPort();

// The port text to use; empty when there is none at all.
std::wstring ChoosePortText(const std::optional<std::wstring>& portOption,
                            const std::wstring& stored,
                            const std::vector<std::wstring>& discovered);
