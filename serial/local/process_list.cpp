#include "serial/local/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

bool ForEachProcess(const std::string& procRoot,
                    const std::function<bool(int rootFd, const char* pid)>& visit) {
    DIR* list = opendir(procRoot.c_str());
    if (list == nullptr) return false;
    const int rootFd = dirfd(list);
    while (const dirent* entry = readdir(list)) {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9' || name[std::strspn(name, "0123456789")] != '\0') {
            continue;   // not a process
        }
        if (visit(rootFd, name)) break;
    }
    closedir(list);
    return true;
}

std::string ProcessFileLine(int rootFd, const char* pid, const char* name) {
    const std::string path = std::string(pid) + "/" + name;
    const int fd = openat(rootFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // A "stat" line is a few hundred characters; a command name may add 64 more.
    char text[1024];
    const ssize_t n = read(fd, text, sizeof text);
    close(fd);
    if (n <= 0) return {};
    const std::size_t length = static_cast<std::size_t>(n);
    const void* newline = std::memchr(text, '\n', length);
    return std::string(text, newline != nullptr ? static_cast<std::size_t>(
                                                      static_cast<const char*>(newline) - text)
                                                : length);
}
