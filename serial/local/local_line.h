// A line on a tty of this machine: a UART, a USB adapter, a pseudo-terminal.
// Opened for our use alone (a lock and, on real lines, the tty's exclusive
// flag), raw 8N1 at the module's speed, reads that never wait (the rules of
// serial/line_io.h wait in poll()). Closing drains the output, puts the
// settings back as they were found and gives the line up (port_release.h),
// as a signal that ends the program does.
#pragma once

#include <sys/types.h>

#include <string>

#include "serial/line.h"
#include "serial/local/reply_wakeup.h"

class LocalLine : public Line {
public:
    // fd is open and remembered for release; device is the tty's number.
    LocalLine(int fd, dev_t device);
    ~LocalLine() override;

    HvxResult Send(const std::uint8_t* bytes, std::uint32_t length) override;
    HvxResult Receive(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received,
                      std::uint32_t timeoutMs) override;
    bool DiscardWaitingInput(std::uint32_t budgetMs) override;
    void DrainOutput() override;

    // Once the line is configured: one wake-up per reply from now on.
    void WakeOncePerReply();

private:
    dev_t m_device;
    ReplyWakeup m_replyWakeup;
};

// Opens and configures the tty named ("ttyUSB0", "/dev/ttyS1") through the
// active SerialPortCalls (port_calls.h). A terminal that is some process's
// controlling terminal is refused (EBUSY, with who has it).
LineOpening OpenLocalLine(const std::wstring& name);
