#include "tools/ctl/ctl_errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "serial/local/process_list.h"

namespace {

namespace fs = std::filesystem;

const char* MeaningOf(HvxResult code) {
    switch (code) {
    case HVX_E_ERROR_REPLY: return "the module refused the request";
    case HVX_E_INCOMPLETE_MSG:
        return "the module's reply was cut short or garbled; check the cable";
    case HVX_E_INCORRECT_CHECKSUM:
        return "the module's reply was damaged on the line; check the cable";
    case HVX_E_INCORRECT_REPLY: return "the module answered another request; try again";
    case HVX_E_INVALID_PARAMETER: return "the request does not suit this setting or file";
    case HVX_E_INVALID_MODE: return "the module is not in firmware-upgrade mode";
    case HVX_E_NOT_SUPPORTED: return "this module type has no known firmware upgrade";
    case HVX_E_RX_FAILED:
        return "no answer from the module; check that it is powered and cabled to this port";
    case HVX_E_TIME_OUT: return "the module's answer stopped part-way; check the cable";
    case HVX_E_TX_FAILED: return "the request could not be sent; check the port and the cable";
    case HVX_E_UPG_FAILED: return "the module failed to program the firmware; run the upgrade again";
    case HVX_E_UPG_FILE_ERROR: return "the firmware file could not be read";
    case HVX_E_UPG_VERIFY_FAILED:
        return "the programmed firmware failed the module's check; run the upgrade again";
    case HVX_E_BUSY_REPLY: return "the module is busy; try again in a moment";
    case HVX_GOT_LESS_DATA:
    case HVX_GOT_MORE_DATA: return "the module's reply has the wrong size for this setting";
    default: return "the request failed";
    }
}

// "EACCES" for EACCES; the number where glibc has no name.
std::string ErrnoName(int error) {
    if (const char* name = strerrorname_np(error)) {
        return name;
    }
    return "errno " + std::to_string(error);
}

std::string UserName() {
    if (const passwd* user = getpwuid(getuid())) {
        return user->pw_name;
    }
    return "$USER";
}

}  // namespace

std::string FailureAdvice(HvxResult code) {
    return std::string(MeaningOf(code)) + " (" + HvxResultName(code) + ")";
}

std::string PortHolders(const std::string& path, const std::string& procRoot) {
    std::error_code error;
    const fs::path port = fs::canonical(path, error);
    if (error) return {};
    const std::string self = std::to_string(getpid());
    std::string holders;
    ForEachProcess(procRoot, [&](int rootFd, const char* pid) {
        if (pid == self) return false;
        const int fdList = openat(rootFd, (std::string(pid) + "/fd").c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* fds = fdList < 0 ? nullptr : fdopendir(fdList);
        if (fds == nullptr) {
            if (fdList >= 0) close(fdList);
            return false;   // another user's process, or one that ended meanwhile
        }
        while (const dirent* fd = readdir(fds)) {
            char target[PATH_MAX];
            const ssize_t n = readlinkat(fdList, fd->d_name, target, sizeof target);
            if (n > 0 && port.native() == std::string_view(target, static_cast<std::size_t>(n))) {
                holders += (holders.empty() ? "" : ", ") + std::string(pid) + " (" +
                           ProcessFileLine(rootFd, pid, "comm") + ")";
                break;
            }
        }
        closedir(fds);
        return false;
    });
    return holders;
}

std::string OpenFailureText(const std::string& path, int error) {
    std::string text = path + ": " + std::strerror(error) + " (" + ErrnoName(error) + ")";
    switch (error) {
    case EACCES:
    case EPERM:
        text += "\nSerial ports are for the members of the group dialout. Add yourself with\n"
                "  sudo usermod -aG dialout " + UserName() + "\nthen log out and in again.";
        break;
    case EBUSY:
    case EWOULDBLOCK: {
        const std::string holders = PortHolders(path);
        text += holders.empty()
                    ? "\nAnother program holds the port (one this user cannot see); close it first."
                    : "\nThe port is in use by process " + holders + "; close it first.";
        break;
    }
    case ENOENT:
    case ENODEV:
    case ENXIO:
        text += "\n\"hvx5170ctl ports\" lists the serial ports found.";
        break;
    default:
        break;
    }
    return text;
}
