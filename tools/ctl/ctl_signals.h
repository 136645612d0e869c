// How hvx5170ctl takes signals: one handler for Ctrl-C, SIGTERM and SIGHUP,
// which counts them, and one rule per command for what they do.
//  - By default a command ends before its next request goes out
//    (CtlApp::SendAllowed), with its port closed properly.
//  - monitor ends between two readings, with the run's own exit status: it
//    waits for the next reading in WaitForInterruption.
//  - An upgrade asks for confirmation at the first one (the question says
//    what an abort leaves behind for the module found) and stops the upload
//    between two parts at the second.
// A broken pipe is ignored: progress text that cannot be written is no reason
// to stop in the middle of a flash (ctl_output.h says how results fare).
#pragma once

#include <cstdint>

void InstallSignalHandlers();
// How many of the three signals have come.
int Interruptions();

enum class InterruptRule {
    kEndBeforeNextRequest,
    kEndBetweenReadings,
    kConfirmThenStopUpload,
};
void SetInterruptRule(InterruptRule rule);
InterruptRule CurrentInterruptRule();

// The question the first interruption of an upgrade prints; a text with
// static storage, since the signal handler writes it.
void SetUpgradeInterruptQuestion(const char* question);

inline constexpr const char* kUpgradeInterruptQuestion =
    "upgrade in progress: interrupt again to abort; the upload then stops between two parts";
inline constexpr const char* kUpgradeModeInterruptQuestion =
    "upgrade in progress: interrupt again to abort; the module will stay in firmware-upgrade mode";

enum class WaitEnd {
    kDeadline,      // the time came
    kInterrupted,   // one of the three signals came (now or before the wait)
    kInput,         // `fd` has input, or its end (a terminal hung up)
};

// Waits until the steady-clock time deadlineMs (NowMs), a signal, or input on
// fd (-1: none). A signal that came before the call ends it at once, so that
// none is lost between a check and the wait.
WaitEnd WaitForInterruption(std::uint64_t deadlineMs, int fd);

// Milliseconds on the steady clock.
std::uint64_t NowMs();
