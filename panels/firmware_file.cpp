#include "panels/firmware_file.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A stream over a descriptor that is already open; closes it at the end.
class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int fd)
        : std::istream(nullptr), m_buffer(fd, std::ios::in | std::ios::binary)
    {
        rdbuf(&m_buffer);
    }

private:
    __gnu_cxx::stdio_filebuf<char> m_buffer;
};

} // namespace

FirmwareFile OpenFirmwareFile(const std::string& path)
{
    FirmwareFile file;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.reason = std::strerror(errno);
        return file;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        file.reason = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        file.reason = S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file";
    }
    if (!file.reason.empty()) {
        close(fd);
        return file;
    }
    // Reads of a regular file never block; the flag only mattered for the opening.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.stream = std::make_unique<DescriptorStream>(fd);
    return file;
}
