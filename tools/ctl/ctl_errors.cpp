#include "tools/ctl/ctl_errors.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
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
    for (fs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(it->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd->path(), linkError) == port && !linkError) {
                holders += (holders.empty() ? "" : ", ") + pid + " (" +
                           FirstLine(it->path() / "comm") + ")";
                break;
            }
        }
    }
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
