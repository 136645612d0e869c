// Each step of the opening made to fail in turn, on a real pseudo-terminal.
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "session/hvx_app_core.h"
#include "serial/local/port_calls.h"
#include "tests/serial/pty_peer.h"

namespace {

// Names the step a case makes go wrong, and the lambdas in kForcingCalls ask Forced() about it.
// Some pairs share one call: ReadSettings and ReadTimeouts are the first and second tcgetattr, so
// the counters in Forcing tell them apart.
enum class Step {
    Open,
    SameDevice,
    Lock,
    Exclusive,
    ReadSettings,
    WriteSettings,
    SetSpeed,
    SpeedReadBack,
    Rts,
    ReadTimeouts,
    WriteTimeouts,
    SpeedAfterTimeouts,
};

// Filled by position in the suite below, so the field order must match the lists there. The label
// ends up in the test name, where gtest accepts letters, digits and underscores.
struct FailureCase {
    const char* label;
    Step step;
    int error;                  // errno the failing call leaves
    std::uint32_t reportedSpeed;  // for the speed steps: what the driver reports
    // 0 is success and -1 leaves m_line null. The other negative results leave m_line set until
    // CloseComPort.
    int expectedResult;
    // Need not equal error: a forced ENOTTY on the RTS step ends in 0, and a wrong speed, where no
    // call fails, ends in EINVAL.
    int expectedErrno;
};

// gtest finds this through the argument's namespace and prints the label instead of the struct's
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

// The case being run; the replacement calls below consult it.
struct Forcing {
    // Default-initialised, step is Open with error 0, so SetUp fills in the case before it
    // installs the calls.
    FailureCase failure{};
    int settingsReads = 0;
    int settingsWrites = 0;
    int speedReads = 0;
} forcing;

// Mimics a failing system call: errno set, -1 returned.
int Fail(int error) {
    errno = error;
    return -1;
}

bool Forced(Step step) { return forcing.failure.step == step; }

// The lambdas capture nothing, so they reach the case through the global forcing. A call that is
// not forced goes on to the system, which keeps the steps before and after the forced one real.
const SerialPortCalls kForcingCalls = {
    .open = [](const char* path, int flags) {
        return Forced(Step::Open) ? Fail(forcing.failure.error)
                                  : SystemSerialPortCalls().open(path, flags);
    },
    .fstat = [](int fd, struct stat* status) {
        const int result = SystemSerialPortCalls().fstat(fd, status);
        // The real status is altered after a successful fstat, so the open descriptor appears to
        // be a different device from the one the path led to. No call fails here, which is why the
        // case carries error 0.
        if (Forced(Step::SameDevice)) status->st_rdev += 1;
        return result;
    },
    .flock = [](int fd, int operation) {
        return Forced(Step::Lock) ? Fail(forcing.failure.error)
                                  : SystemSerialPortCalls().flock(fd, operation);
    },
    .ioctl = [](int fd, unsigned long request, void* argument) {
        // One entry serves several requests, so the request is checked as well as the step; other
        // ioctls still reach the terminal.
        if ((Forced(Step::Exclusive) && request == TIOCEXCL) ||
            (Forced(Step::Rts) && request == TIOCMBIS))
            return Fail(forcing.failure.error);
        return SystemSerialPortCalls().ioctl(fd, request, argument);
    },
    .tcgetattr = [](int fd, struct termios* settings) {
        // Counted before the check, so the first read is 1. For TimeoutsUnreadable, read 1 passes
        // through and read 2 fails with EIO, giving -4.
        const int read = ++forcing.settingsReads;
        if ((Forced(Step::ReadSettings) && read == 1) || (Forced(Step::ReadTimeouts) && read == 2))
            return Fail(forcing.failure.error);
        return SystemSerialPortCalls().tcgetattr(fd, settings);
    },
    .tcsetattr = [](int fd, int action, const struct termios* settings) {
        // Same scheme as the reads: write 1 applies the line settings and write 2 the timeouts,
        // giving -3 or -5 when refused.
        const int write = ++forcing.settingsWrites;
        if ((Forced(Step::WriteSettings) && write == 1) ||
            (Forced(Step::WriteTimeouts) && write == 2))
            return Fail(forcing.failure.error);
        return SystemSerialPortCalls().tcsetattr(fd, action, settings);
    },
    .setLineSpeed = [](int fd, std::uint32_t baud) {
        return Forced(Step::SetSpeed) ? Fail(forcing.failure.error)
                                      : SystemSerialPortCalls().setLineSpeed(fd, baud);
    },
    .getLineSpeed = [](int fd, std::uint32_t* baud) {
        const int read = ++forcing.speedReads;
        // The real call runs first and its result is kept; only the reported number is replaced.
        // The opening thus sees a successful read with an unexpected speed.
        const int result = SystemSerialPortCalls().getLineSpeed(fd, baud);
        if ((Forced(Step::SpeedReadBack) && read == 1) ||
            (Forced(Step::SpeedAfterTimeouts) && read == 2))
            *baud = forcing.failure.reportedSpeed;
        return result;
    },
};

// Its address marks the transport registered before the opening, so the test can tell whether a
// failed opening left that registration alone.
HvxResult EarlierTransmit(void*, std::uint32_t, const std::uint8_t*, std::uint32_t) {
    return HVX_OK;
}
int EarlierDelay(void*, std::uint32_t) { return 0; }
int earlierContext = 0;

class OpenStepFails : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override {
        // Assigning a whole new Forcing also sets the counters back to zero; otherwise "first" and
        // "second" would carry over from the previous case.
        forcing = Forcing{.failure = GetParam()};
        SetSerialPortCalls(kForcingCalls);
        HvxRegisterTransport(HvxTransport{.transmit = EarlierTransmit,
                                          .receive = nullptr,
                                          .delay = EarlierDelay,
                                          .yieldHook = nullptr,
                                          .context = &earlierContext});
    }
    // The calls are set for the whole program, so later tests need the system ones back. The
    // test's app is destroyed before this runs and so still closes through the forcing calls.
    void TearDown() override { SetSerialPortCalls(SystemSerialPortCalls()); }
};

TEST_P(OpenStepFails, GivesItsResultKeepsErrnoAndLeavesNothingOpenOnceClosed) {
    const FailureCase& failure = GetParam();
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    // Taken once the peer exists, so the descriptors it holds are in both counts and cancel out.
    const int descriptorsBefore = OpenDescriptorCount();

    EXPECT_EQ(app.OpenComPort(peer.slaveName()), failure.expectedResult);
    EXPECT_EQ(app.m_openErrno, failure.expectedErrno) << strerror(app.m_openErrno);
    // -1 leaves no descriptor; after a later step the caller closes the one left.
    EXPECT_EQ(app.m_line != nullptr, failure.expectedResult != -1);
    // The app's transport takes over only when the whole opening succeeds; after any failure the
    // earlier function and context must still be registered.
    if (failure.expectedResult == 0) {
        EXPECT_EQ(HvxRegisteredTransport().transmit, &ComPortSend);
    } else {
        EXPECT_EQ(HvxRegisteredTransport().transmit, &EarlierTransmit);
        EXPECT_EQ(HvxRegisteredTransport().context, &earlierContext);
    }

    // Called after failures too, including -1, where m_line is already null.
    app.CloseComPort();
    EXPECT_EQ(app.m_line, nullptr);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_TRUE(CanLockFromOutside(peer.slavePath()));
    EXPECT_FALSE(IsExclusive(peer.slavePath()));
}

// Fills reportedSpeed in cases whose step never reads it.
constexpr std::uint32_t kNoSpeed = 0;

// The speed limits are exact: 3% of 256000 is 7680, so 248320 to 263680 is accepted, and one baud
// beyond either end gives -3 with EINVAL. Forcing ENOTTY rather than EIO on the same RTS step
// shows that only the missing modem lines are forgiven.
INSTANTIATE_TEST_SUITE_P(
    EachStep, OpenStepFails,
    ::testing::Values(
        FailureCase{"OpenRefused", Step::Open, EACCES, kNoSpeed, -1, EACCES},
        FailureCase{"PathReplacedAfterCheck", Step::SameDevice, 0, kNoSpeed, -1, ENOTTY},
        FailureCase{"LockHeldElsewhere", Step::Lock, EWOULDBLOCK, kNoSpeed, -1, EWOULDBLOCK},
        // A pseudo-terminal is used under the lock alone: its exclusive flag
        // would outlive a program killed outright and lock the next user out.
        FailureCase{"PseudoTerminalNeedsNoExclusiveFlag", Step::Exclusive, EBUSY, kNoSpeed, 0, 0},
        FailureCase{"LineSettingsUnreadable", Step::ReadSettings, EIO, kNoSpeed, -2, EIO},
        FailureCase{"LineSettingsRefused", Step::WriteSettings, EINVAL, kNoSpeed, -3, EINVAL},
        FailureCase{"SpeedRefused", Step::SetSpeed, EINVAL, kNoSpeed, -3, EINVAL},
        FailureCase{"SpeedJustOver3PercentHigh", Step::SpeedReadBack, 0, 263681, -3, EINVAL},
        FailureCase{"SpeedJustOver3PercentLow", Step::SpeedReadBack, 0, 248319, -3, EINVAL},
        FailureCase{"Speed3PercentHighAccepted", Step::SpeedReadBack, 0, 263680, 0, 0},
        FailureCase{"Speed3PercentLowAccepted", Step::SpeedReadBack, 0, 248320, 0, 0},
        FailureCase{"RtsRefused", Step::Rts, EIO, kNoSpeed, -3, EIO},
        FailureCase{"NoModemLinesIsNoFailure", Step::Rts, ENOTTY, kNoSpeed, 0, 0},
        FailureCase{"TimeoutsUnreadable", Step::ReadTimeouts, EIO, kNoSpeed, -4, EIO},
        FailureCase{"TimeoutsRefused", Step::WriteTimeouts, EIO, kNoSpeed, -5, EIO},
        FailureCase{"SpeedLostWithTimeouts", Step::SpeedAfterTimeouts, 0, 9600, -5, EINVAL}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
