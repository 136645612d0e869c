// Where the dialog program keeps the port last chosen, in the per-user
// profile ($XDG_CONFIG_HOME/Quarnex/hvx5170util.conf, QSettings native format).
// The dialog writes it; hvx5170ctl only reads it.
#pragma once

inline constexpr const char* kProfileOrganisation = "Quarnex";
inline constexpr const char* kProfileApplication = "hvx5170util";
// Group "Hvx5170Util", value "ComPort".
inline constexpr const char* kStoredPortKey = "Hvx5170Util/ComPort";
