// A pseudo-terminal whose far end is held open but never answers: a port
// with nothing behind it that speaks.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

class SilentLine {
public:
    SilentLine() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            if (m_master >= 0) close(m_master);
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        m_path = ptsname(m_master);
    }
    ~SilentLine() { close(m_master); }
    SilentLine(const SilentLine&) = delete;
    SilentLine& operator=(const SilentLine&) = delete;

    // The side a program opens as its port.
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};
