#include "serial/prompt_wakeups.h"

#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's struct sched_attr, which glibc does not declare.
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime;
    std::uint64_t sched_deadline;
    std::uint64_t sched_period;
    std::uint32_t sched_util_min;
    std::uint32_t sched_util_max;
};

bool GetScheduling(SchedAttr* attr) {
    *attr = SchedAttr{};
    return syscall(SYS_sched_getattr, 0, attr, sizeof *attr, 0) == 0;
}

// Policy, nice value and reset-on-fork as found; the slice as given.
bool SetScheduling(SchedAttr attr) {
    attr.size = sizeof attr;
    attr.sched_flags &= SCHED_FLAG_RESET_ON_FORK;
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

struct ThreadWakeups {
    int holds = 0;
    int slack = 0;              // the timer slack found, in ns
    bool sliceSet = false;
    std::uint64_t slice = 0;    // the slice found, when sliceSet
};

thread_local ThreadWakeups t_wakeups;

}  // namespace

std::uint64_t ThreadTimeSliceNs() {
    SchedAttr attr{};
    return GetScheduling(&attr) ? attr.sched_runtime : 0;
}

bool SetThreadTimeSliceNs(std::uint64_t slice) {
    SchedAttr attr{};
    if (!GetScheduling(&attr) || attr.sched_policy != SCHED_NORMAL) return false;
    attr.sched_runtime = slice;
    return SetScheduling(attr);
}

PromptWakeups::PromptWakeups() {
    ThreadWakeups& state = t_wakeups;
    if (state.holds++ > 0) return;
    state.slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (state.slack > 0) prctl(PR_SET_TIMERSLACK, kPromptTimerSlackNs, 0, 0, 0);
    state.slice = ThreadTimeSliceNs();
    state.sliceSet = SetThreadTimeSliceNs(kPromptTimeSliceNs);
}

PromptWakeups::~PromptWakeups() {
    ThreadWakeups& state = t_wakeups;
    if (--state.holds > 0) return;
    if (state.slack > 0) prctl(PR_SET_TIMERSLACK, state.slack, 0, 0, 0);
    if (state.sliceSet) SetThreadTimeSliceNs(state.slice);
    state.sliceSet = false;
}
