// Results on stdout. A result that cannot be written is a failure of the
// command: "hvx5170ctl: write error: <reason>" on stderr and exit status 1,
// as the GNU tools have it (> /dev/full, a closed stdout). A reader that went
// away (EPIPE, "| head") is not reported: it has what it wanted, and SIGPIPE
// is ignored so that an upgrade is never killed in the middle of a flash.
#pragma once

// Before anything opens a file: a closed descriptor 0, 1 or 2 is taken by
// /dev/null (opened so that writes to stdout still fail), so that no port or
// file the tool opens can become stdout and receive the results.
void ReserveStandardStreams();

// Flushes stdout; false once any write of results has failed (including a
// reader gone), after which a repeating command stops.
bool FlushResults();

// At the end of a command: flushes stdout and turns a failed write into the
// message and exit status 1; otherwise the command's own status.
int FinishResults(int status);
