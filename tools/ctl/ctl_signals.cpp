#include "tools/ctl/ctl_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace {

volatile std::sig_atomic_t g_interruptions = 0;
std::atomic<InterruptRule> g_rule{InterruptRule::kEndBeforeNextRequest};
std::atomic<const char*> g_question{kUpgradeInterruptQuestion};
// Written by the handler, polled by WaitForInterruption: a signal that comes
// just before the wait still ends it. Never drained: once interrupted, every
// later wait ends at once too.
int g_wakeRead = -1;
int g_wakeWrite = -1;

static_assert(std::atomic<InterruptRule>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

void OnInterruption(int) {
    const int savedErrno = errno;
    const int count = g_interruptions + 1;
    g_interruptions = count;
    if (g_wakeWrite >= 0) (void)!write(g_wakeWrite, "!", 1);
    if (count == 1 && g_rule.load() == InterruptRule::kConfirmThenStopUpload) {
        // write() alone is safe here; a progress line may be open on a terminal.
        const char* question = g_question.load();
        (void)!write(STDERR_FILENO, "\n", 1);
        (void)!write(STDERR_FILENO, question, std::strlen(question));
        (void)!write(STDERR_FILENO, "\n", 1);
    }
    errno = savedErrno;
}

}  // namespace

void InstallSignalHandlers() {
    std::signal(SIGPIPE, SIG_IGN);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = wake[0];
        g_wakeWrite = wake[1];
    }
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;   // a read or write under way goes on
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

int Interruptions() { return g_interruptions; }

void SetInterruptRule(InterruptRule rule) { g_rule = rule; }

InterruptRule CurrentInterruptRule() { return g_rule; }

void SetUpgradeInterruptQuestion(const char* question) { g_question = question; }

std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

WaitEnd WaitForInterruption(std::uint64_t deadlineMs, int fd) {
    for (;;) {
        if (g_interruptions != 0) return WaitEnd::kInterrupted;
        const std::uint64_t now = NowMs();
        if (now >= deadlineMs) return WaitEnd::kDeadline;
        pollfd fds[2] = {{g_wakeRead, POLLIN, 0}, {fd, POLLIN, 0}};
        const std::uint64_t left = deadlineMs - now;
        const int ready = poll(fds, fd >= 0 ? 2 : 1, left > 60000 ? 60000 : static_cast<int>(left));
        if (g_interruptions != 0) return WaitEnd::kInterrupted;
        if (ready > 0 && fd >= 0 && fds[1].revents != 0) return WaitEnd::kInput;
    }
}
