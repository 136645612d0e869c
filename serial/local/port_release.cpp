#include "serial/local/port_release.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace {

constexpr int kFree = -1;
constexpr int kFilling = -2;

// Fixed slots, so that the signal handler reads them without locks or
// allocation: the settings are written before the descriptor is published.
struct Slot {
    std::atomic<int> fd{kFree};
    SavedLineSettings settings{};
    bool hasSettings = false;
};
std::array<Slot, 8> slots;

// Async-signal-safe: system calls only.
void Release(int fd, const SavedLineSettings* settings) {
    // The last request must reach the module before the line changes or closes.
    if (settings != nullptr) RestoreLineSettings(fd, *settings);   // drains first
    else DrainOutput(fd);
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    close(fd);
}

// Takes fd's slot, so that a port is released once only.
Slot* Claim(int fd) {
    for (Slot& slot : slots) {
        int expected = fd;
        if (slot.fd.compare_exchange_strong(expected, kFilling)) return &slot;
    }
    return nullptr;
}

// Signals whose default ends the program. SIGKILL and SIGSTOP cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
    SIGPWR,  SIGSYS,
};

void OnEndingSignal(int signalNumber) {
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        const int fd = slot.fd.exchange(kFree);
        if (fd >= 0) Release(fd, slot.hasSettings ? &slot.settings : nullptr);
    }
    // The default again, and the signal once more: it is blocked while this
    // handler runs and takes its course when it returns (a fault re-occurs).
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    errno = savedErrno;
}

// Only where nobody has chosen otherwise: an ignored SIGHUP (nohup) or a
// program's own handler stays as it is.
void InstallHandlers() {
    for (const int signalNumber : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = OnEndingSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        sigaction(signalNumber, &handler, nullptr);
    }
}

}  // namespace

void RememberOpenPort(int fd, const SavedLineSettings* settings) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    for (Slot& slot : slots) {
        int expected = kFree;
        if (!slot.fd.compare_exchange_strong(expected, kFilling)) continue;
        slot.hasSettings = settings != nullptr;
        if (settings != nullptr) slot.settings = *settings;
        slot.fd.store(fd, std::memory_order_release);
        return;
    }
}

void ReleasePort(int fd) {
    if (fd < 0) return;
    Slot* slot = Claim(fd);
    Release(fd, slot != nullptr && slot->hasSettings ? &slot->settings : nullptr);
    if (slot != nullptr) slot->fd.store(kFree);
}
