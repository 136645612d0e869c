// One wake-up per reply on a termios line. In raw mode poll() reports input
// as soon as one character waits, so a reader waiting for a 20-character reply
// wakes up to 20 times. With VMIN set to the characters still expected (and
// VTIME 0), the tty reports input only once that many wait; reads stay
// non-blocking, hang-ups are reported at once as before, and poll()'s own
// time-out still ends the wait at the reply's deadline.
//
// VMIN stays as the last reply left it: the next reply's wait sets its own,
// and most replies of a session share a length, so a change costs one system
// call now and then rather than two per exchange. Readers that want every
// character (the late-reply drain) ask for 0 first.
//
// Used on the machine's own lines and on pseudo-terminals, where changing VMIN
// touches nothing but the tty. USB adapters (ttyUSB, ttyACM) already hand
// input over a packet at a time, and some of their drivers send the adapter a
// request on every change of the line settings, so they are left as they are.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "serial/local/line_speed.h"

class ReplyWakeup {
public:
    // fd's settings as they are now, with VMIN 0 and VTIME 0: a line that
    // gets no settings from us (a USB adapter) is never touched.
    void Attach(int fd, dev_t device);
    void Detach();
    // Input is reported once count characters wait (at most 255: the tty's
    // limit); 0 or 1 report every character, as the line was opened.
    void WakeAt(std::size_t count);

private:
    int m_fd = -1;
    SavedLineSettings m_settings{};
    std::size_t m_wakeAt = 0;
};
