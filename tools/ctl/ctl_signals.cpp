#include "tools/ctl/ctl_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_interruptions = 0;
volatile std::sig_atomic_t g_guarded = 0;

void OnInterruption(int) {
    const int count = g_interruptions + 1;
    g_interruptions = count;
    if (count == 1 && g_guarded != 0) {
        // write() alone is safe here; a progress line may be open on a terminal.
        const int savedErrno = errno;
        (void)!write(STDERR_FILENO, "\n", 1);
        (void)!write(STDERR_FILENO, kUpgradeInterruptQuestion, std::strlen(kUpgradeInterruptQuestion));
        (void)!write(STDERR_FILENO, "\n", 1);
        errno = savedErrno;
    }
}

}  // namespace

void InstallSignalHandlers() {
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;   // a read or write under way goes on
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

int Interruptions() { return g_interruptions; }

void GuardUpgrade(bool guarded) { g_guarded = guarded ? 1 : 0; }

bool UpgradeGuarded() { return g_guarded != 0; }
