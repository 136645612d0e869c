// How hvx5170ctl takes signals. A broken pipe is ignored: progress text that
// cannot be written is no reason to stop in the middle of a flash. Ctrl-C,
// SIGTERM and SIGHUP are counted here and acted on before the next request
// goes out (CtlApp::SendAllowed): a command ends there with its port closed
// properly; during an upgrade the first one only asks for confirmation and
// the second stops the upload between two parts.
#pragma once

void InstallSignalHandlers();
// How many of the three signals have come.
int Interruptions();
// While set, the first interruption asks for confirmation.
void GuardUpgrade(bool guarded);
bool UpgradeGuarded();

inline constexpr const char* kUpgradeInterruptQuestion =
    "upgrade in progress: interrupt again to abort; the module will stay in firmware-upgrade mode";
