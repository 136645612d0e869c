// Prompt wake-ups for the thread that talks on a port. Each exchange is a
// short burst of work between waits in poll(); on a busy machine the thread
// would wake late (the timer slack stretches each time-out by 50 µs) and then
// wait for a whole time slice of other work before it runs. While a port is
// open, the thread asks for a 1 µs timer slack and a 100 µs time slice
// (sched_setattr, SCHED_OTHER with sched_runtime: no privilege needed, the
// policy and nice value kept). A kernel that offers no such slice, or a thread
// under another policy, keeps what it has.
//
//     PromptWakeups wakeups;    // the port opens
//     ...                       // exchanges
//     // out of scope: slack and slice as they were, when it was the last one
//
// Holds count per thread; a hold ends on the thread that took it.
#pragma once

#include <cstdint>

class PromptWakeups {
public:
    PromptWakeups();
    ~PromptWakeups();
    PromptWakeups(const PromptWakeups&) = delete;
    PromptWakeups& operator=(const PromptWakeups&) = delete;
};

// The calling thread's time slice as the kernel reports it (0 where it
// reports none), and setting it (false where the kernel or the policy refuses).
std::uint64_t ThreadTimeSliceNs();
bool SetThreadTimeSliceNs(std::uint64_t slice);

inline constexpr std::uint64_t kPromptTimerSlackNs = 1'000;
inline constexpr std::uint64_t kPromptTimeSliceNs = 100'000;
