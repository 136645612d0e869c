#include "tools/ctl/ctl_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_session.h"

namespace {

// The first failed write's errno: a later flush of an empty buffer no longer
// knows it.
int g_writeError = 0;

}  // namespace

void ReserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free descriptor: this one. Read-only, so
            // that results written to a closed stdout fail as they should.
            const int taken = open("/dev/null", O_RDONLY);
            if (taken != fd && taken >= 0) close(taken);
        }
    }
}

bool FlushResults() {
    // A write too large for the buffer goes out at once: its failure leaves
    // only errno and the error flag behind, the buffer empty.
    const int lastErrno = errno;
    if (std::fflush(stdout) != 0 && g_writeError == 0) {
        g_writeError = errno != 0 ? errno : EIO;
    }
    if (std::ferror(stdout) && g_writeError == 0) {
        g_writeError = lastErrno != 0 ? lastErrno : EIO;
    }
    return g_writeError == 0;
}

int FinishResults(int status) {
    if (FlushResults() || g_writeError == EPIPE) {
        return status;
    }
    PrintError(std::string("write error: ") + std::strerror(g_writeError));
    return kExitFailure;
}
