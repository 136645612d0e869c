// The clock and bounds the firmware-upgrade polls are measured with.
#pragma once

#include "protocol/hvx_handler.h"

namespace hvx {

// Nanoseconds on the poll clock: the injected clock's milliseconds, or the
// steady clock's own resolution, so that whole-millisecond truncation of a
// start and an end can never make a bound end early.
std::uint64_t PollNowNs();

// True for a result that means the module answered: a reply passed the frame
// checks, whatever it said (busy and error replies included).
bool ModuleAnswered(HvxResult result);

// Bounds one poll loop: too long without any answer, or too long in all, or
// a request that could not be sent (the line has gone: polling on cannot help).
class PollBounds {
public:
    PollBounds();
    void Note(HvxResult result);
    bool Exceeded() const;
    // A request could not be sent: the line has gone, and the loop ends at once.
    bool LineGone() const { return sendFailed_; }
    // What the loop ends with once Exceeded: HVX_E_TX_FAILED for a line that
    // has gone, else HVX_E_TIME_OUT.
    HvxResult Outcome() const;

private:
    std::uint64_t start_;
    std::uint64_t lastAnswer_;
    bool sendFailed_ = false;
};

}  // namespace hvx
