// Opening a real pseudo-terminal as the port.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "session/hvx_app_core.h"
#include "serial/local/port_calls.h"
#include "tests/serial/kernel_line_settings.h"
#include "tests/serial/pty_peer.h"
#include "tests/support/scratch_dir.h"
#include "tests/test_names.h"

namespace {

// Narrows the size to the 32-bit count ComPortSend is given; the buffer here holds 256 bytes.
std::uint32_t NumberOfBytes(const Bytes& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

// The settings are read back from the open descriptor instead of being taken from the app, so a
// value the terminal did not accept would show.
TEST(OpenComPort, SetsRaw8N1At256000BaudWithoutCtsFlowControl) {
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0) << strerror(app.m_openErrno);

    KernelLineSettings line;
    // Stops the test on failure, since the fields compared below would hold nothing read from the
    // line.
    ASSERT_TRUE(ReadKernelLineSettings(app.m_line->Descriptor(), &line));
    EXPECT_EQ(line.outputSpeed, 256000u);
    EXPECT_EQ(line.inputSpeed, 256000u);
    EXPECT_TRUE(line.eightDataBits);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.twoStopBits);
    EXPECT_FALSE(line.ctsFlowControl);
    EXPECT_TRUE(line.ignoresModemLines);
    EXPECT_TRUE(line.receiverOn);
    EXPECT_EQ(app.m_openErrno, 0);
}

// A cooked line would turn ETX into an interrupt, eat XON/XOFF and rewrite
// line ends; every byte value must pass both ways unchanged.
TEST(OpenComPort, PassesEveryByteValueUnchangedBothWays) {
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
    Bytes everyValue(256);
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never reach 256.
    for (int i = 0; i < 256; ++i) everyValue[i] = static_cast<std::uint8_t>(i);

    ASSERT_EQ(ComPortSend(&app, 0x60, everyValue.data(), NumberOfBytes(everyValue)), HVX_OK);
    EXPECT_EQ(peer.Read(everyValue.size()), everyValue);

    peer.Write(everyValue);
    // Starts as zeros, so a short read shows in the final comparison: bytes not filled in stay 0,
    // while the expected values from index 1 on are not.
    Bytes received(256);
    std::uint32_t count = 0;
    EXPECT_EQ(ComPortReceive(&app, 0x60, received.data(), 256, &count, 5000), HVX_OK);
    EXPECT_EQ(received, everyValue);
}

// The context has to be the app itself, because the transport functions are handed that pointer as
// their first argument, just as the byte test above passes &app.
TEST(OpenComPort, RegistersTheTransportWithTheAppAsContext) {
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
    const HvxTransport& transport = HvxRegisteredTransport();
    EXPECT_EQ(transport.transmit, &ComPortSend);
    EXPECT_EQ(transport.receive, &ComPortReceive);
    EXPECT_EQ(transport.delay, &ComPortDelay);
    EXPECT_EQ(transport.yieldHook, &MessagePumpCallback);
    EXPECT_EQ(transport.context, &app);
}

// Overrides the virtual pump with a counter, which shows that the callback reaches the derived
// class.
struct PumpCountingApp : Hvx5170UtilAppCore {
    void PumpPendingEvents() override { ++pumps; }
    int pumps = 0;
};

TEST(MessagePumpCallback, RunsTheFrontEndsPump) {
    PumpCountingApp app;
    // Passes a pointer to the base class, the type of object the other tests register as context;
    // the override is then found by virtual dispatch.
    EXPECT_EQ(MessagePumpCallback(static_cast<Hvx5170UtilAppCore*>(&app)), 0);
    EXPECT_EQ(app.pumps, 1);
}

// --- names and paths that are not serial lines -------------------------------

int opensTried = 0;

// Parameters are the label, the name as typed and the errno expected. Opening a tty can itself
// have effects on the line, so these cases check that a refused name is never opened at all.
class RefusedPath : public ::testing::TestWithParam<std::tuple<const char*, std::string, int>> {
protected:
    void SetUp() override {
        // The counter is global and would otherwise keep the attempts of the previous case.
        opensTried = 0;
        // A copy of the system calls with open alone replaced, so the checks made before opening
        // look at real files.
        SerialPortCalls counting = SystemSerialPortCalls();
        counting.open = [](const char* path, int flags) {
            // Counted before the call, so an attempt that fails counts too.
            ++opensTried;
            return SystemSerialPortCalls().open(path, flags);
        };
        SetSerialPortCalls(counting);
        // A scratch folder of our own: relative names below are looked up in it.
        m_scratch = std::make_unique<ScratchDir>("serial");
        // The working directory belongs to the whole process, so it is saved before the move and
        // put back in TearDown.
        m_previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_scratch->Path());
        std::filesystem::create_directory("folder");
        std::ofstream("file") << "not a port";
    }
    void TearDown() override {
        SetSerialPortCalls(SystemSerialPortCalls());
        // TearDown runs even when SetUp fails. Without a scratch folder the old directory was not
        // saved either, so there is nothing to go back to.
        if (m_scratch == nullptr) return;
        // Leave the folder before its ScratchDir is released, so the process is not still standing
        // in it.
        std::filesystem::current_path(m_previousDirectory);
        m_scratch.reset();
    }

private:
    std::unique_ptr<ScratchDir> m_scratch;
    std::filesystem::path m_previousDirectory;
};

TEST_P(RefusedPath, IsMinusOneWithoutBeingOpened) {
    const auto& [label, name, expectedErrno] = GetParam();
    Hvx5170UtilAppCore app;
    // Widens char by char, which is right for the plain ASCII names used here.
    EXPECT_EQ(app.OpenComPort(std::wstring(name.begin(), name.end())), -1) << label;
    EXPECT_EQ(opensTried, 0) << label;
    EXPECT_EQ(app.m_openErrno, expectedErrno) << label;
    EXPECT_EQ(app.m_line, nullptr) << label;
}

// ENOTTY is expected where something exists but is not a usable serial line, ENOENT where nothing
// exists. Names beginning with "./" are found in the scratch folder, while the empty one stands
// for /dev/ itself. The labels contain spaces, which gtest test names may not, hence CaseName.
INSTANTIATE_TEST_SUITE_P(
    NotASerialLine, RefusedPath,
    ::testing::Values(
        std::tuple("controlling terminal", "/dev/tty", ENOTTY),
        std::tuple("prefix typed on the way to ttyUSB0", "tty", ENOTTY),
        std::tuple("a character device that is no tty", "/dev/null", ENOTTY),
        std::tuple("regular file", "./file", ENOTTY),
        std::tuple("directory", "./folder", ENOTTY),
        std::tuple("empty name, which is /dev/", "", ENOTTY),
        std::tuple("missing path", "./missing", ENOENT),
        std::tuple("missing device", "ttyNoSuchPort7", ENOENT)),
    [](const auto& info) { return CaseName(std::get<0>(info.param)); });

// --- one port at a time, ours alone ------------------------------------------

TEST(OpenComPort, SecondInstanceCannotOpenAPortInUse) {
    PtyPeer peer;
    Hvx5170UtilAppCore first;
    Hvx5170UtilAppCore second;
    ASSERT_EQ(first.OpenComPort(peer.slaveName()), 0);

    // An flock belongs to the opened file, not to the process, so two openings within this one
    // program conflict just as two programs would.
    EXPECT_EQ(second.OpenComPort(peer.slaveName()), -1);
    // A pseudo-terminal is kept by the lock alone, for root and everyone else:
    // its exclusive flag would outlive a program killed outright.
    EXPECT_EQ(second.m_openErrno, EWOULDBLOCK);
    EXPECT_EQ(second.m_line, nullptr);
    EXPECT_FALSE(CanLockFromOutside(peer.slavePath()));
    EXPECT_FALSE(IsExclusive(peer.slavePath()));

    first.CloseComPort();
    EXPECT_EQ(first.m_line, nullptr);
    // The instance that was refused must still be usable once the port is free.
    EXPECT_EQ(second.OpenComPort(peer.slaveName()), 0) << strerror(second.m_openErrno);
}

// The exclusive flag belongs to the tty and outlives our descriptor while the
// other side stays open, so closing must give it up for us to reopen.
TEST(CloseComPort, GivesUpExclusivityAndLockWhileTheOtherSideStaysOpen) {
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
    app.CloseComPort();
    EXPECT_FALSE(IsExclusive(peer.slavePath()));
    EXPECT_TRUE(CanLockFromOutside(peer.slavePath()));
    EXPECT_EQ(app.OpenComPort(peer.slaveName()), 0) << strerror(app.m_openErrno);
}

TEST(CloseComPort, DestructorClosesAPortStillOpen) {
    PtyPeer peer;
    // Taken before the app exists, so a descriptor left behind by its destructor would raise the
    // later count.
    const int descriptorsBefore = OpenDescriptorCount();
    {
        Hvx5170UtilAppCore app;
        ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_FALSE(IsExclusive(peer.slavePath()));
}

// The parameter says whether the second port exists.
class SecondOpening : public ::testing::TestWithParam<bool> {};

TEST_P(SecondOpening, ClosesTheFirstPortWhetherOrNotItSucceeds) {
    const bool secondExists = GetParam();
    PtyPeer firstPeer;
    PtyPeer secondPeer;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(firstPeer.slaveName()), 0);
    // Includes the descriptor of the first port, which matters for the arithmetic below.
    const int descriptorsWithOnePort = OpenDescriptorCount();

    const std::wstring secondName = secondExists ? secondPeer.slaveName() : L"ttyNoSuchPort7";
    EXPECT_EQ(app.OpenComPort(secondName), secondExists ? 0 : -1);

    EXPECT_FALSE(IsExclusive(firstPeer.slavePath()));
    EXPECT_TRUE(CanLockFromOutside(firstPeer.slavePath()));
    // With an existing second port one descriptor closes and another opens, so a count of 10 stays
    // 10. With a missing one the first is closed and nothing replaces it, so 10 becomes 9.
    EXPECT_EQ(OpenDescriptorCount(), descriptorsWithOnePort - (secondExists ? 0 : 1));
    EXPECT_EQ(app.m_line != nullptr, secondExists);
}

INSTANTIATE_TEST_SUITE_P(SecondPort, SecondOpening, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Exists" : "Missing"; });

}  // namespace
