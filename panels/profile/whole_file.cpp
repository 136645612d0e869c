#include "panels/profile/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string Failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// The folder of `path`, for fsync after the rename.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return Failure("cannot create", temporary, errno);
    }
    temporary = name.data();
    auto fail = [&](const std::string& what, const std::string& which) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return Failure(what, which, error);
    };
    // mkostemp makes the file 0600; a profile is no secret: as a new file
    // would be, by the umask.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        return fail("cannot set the permissions of", temporary);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return fail("cannot write", temporary);
        }
        done += static_cast<std::size_t>(written);
    }
    if (fsync(fd) != 0) {
        return fail("cannot write", temporary);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return Failure("cannot write", temporary, error);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return Failure("cannot replace", path, error);
    }
    // The rename itself reaches the disk with the folder.
    if (const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return {};
}
