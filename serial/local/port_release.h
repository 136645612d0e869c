// Putting a port back as it was found: its saved line settings restored, its
// exclusive use given up, its lock released, closed. CloseComPort does it,
// and so does a program that a signal ends: every open port is remembered
// here, and the first port opened installs a handler for each signal whose
// default is to end the program, which releases them and then lets the
// signal take its course.
//
// A program killed outright (SIGKILL) runs no handler. Its descriptor closes
// and its lock goes with it; a pseudo-terminal is therefore used under the
// lock alone and never given the tty's exclusive flag, which would stay set
// for as long as the other side keeps the line open (a simulator does, for
// good) and turn away every later user but root.
#pragma once

#include "serial/local/line_speed.h"

// settings is null when the line's settings could not be read.
void RememberOpenPort(int fd, const SavedLineSettings* settings);
// Releases fd as above, remembered or not, and forgets it.
void ReleasePort(int fd);
