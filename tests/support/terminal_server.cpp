/*
 * Runs a ser2net child process in front of one serial device and lets a test tell when it is ready
 * and when it has let the device go. The constructor picks two loopback ports, writes a
 * configuration naming them and starts the program; the same ports and file serve later restarts.
 * Both waits poll the kernel's tables under /proc rather than connecting, because a connection
 * would itself open the device. The child's process id is the shared state: a positive value means
 * there is a process to signal and reap, and -1 means there is none.
 */
#include "tests/support/terminal_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

// The port in the address stays 0, so bind lets the kernel choose a free one and getsockname reads
// back which. The port is only known to be free at the moment of the call, since the socket is
// closed before returning.
std::uint16_t UnusedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    close(fd);
    return ntohs(address.sin_port);
}

namespace {

// Whether something listens on 127.0.0.1:port, from the kernel's table (a
// connection to ser2net would open the device).
bool Listening(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is LISTEN; a connected socket on the same port has another state and does not
        // count. The table's heading line matches neither field and falls through.
        if (local == wanted && state == "0A") return true;
    }
    return false;
}

std::wstring Url(const char* scheme, std::uint16_t port) {
    const std::string text = std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    // Widening character by character is enough because the text is pure ASCII.
    return {text.begin(), text.end()};
}

}  // namespace

std::string Ser2netConfig(const std::string& device, std::uint16_t rawPort, std::uint16_t telnetPort,
                          OldUser oldUser) {
    std::ostringstream config;
    // Both connections name the same device, so a client on one port competes with a client on the
    // other, and kickolduser settles which keeps it.
    const auto connection = [&](const char* name, const std::string& accepter) {
        config << "connection: &" << name << "\n"
               << "  accepter: " << accepter << "\n"
               << "  connector: serialdev," << device << ",256000n81,local\n"
               << "  options:\n"
               << "    kickolduser: " << (oldUser == OldUser::Kicked ? "true" : "false") << "\n"
               << "    chardelay: false\n";
    };
    connection("raw", "tcp(nodelay),127.0.0.1," + std::to_string(rawPort));
    connection("telnet", "telnet(rfc2217),tcp(nodelay),127.0.0.1," + std::to_string(telnetPort));
    return config.str();
}

Ser2netProgram::Ser2netProgram(const std::filesystem::path& dir, const std::string& device, OldUser oldUser)
    : m_dir(dir), m_config(dir / "ser2net.yaml"), m_rawPort(UnusedLoopbackPort()), m_telnetPort(UnusedLoopbackPort()) {
    // The temporary stream closes at the end of this statement, so the configuration is on disk
    // before Start launches the program that reads it.
    std::ofstream(m_config) << Ser2netConfig(device, m_rawPort, m_telnetPort, oldUser);
    Start();
}

Ser2netProgram::~Ser2netProgram() { Stop(); }

void Ser2netProgram::Start() {
    // -n: in the foreground; -u: no UUCP lock files; a pid file of its own.
    const std::string config = m_config.string();
    const std::string pidFile = (m_dir / "ser2net.pid").string();
    std::vector<std::string> args{"/usr/sbin/ser2net", "-n", "-u", "-c", config, "-P", pidFile};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until posix_spawn
    // has returned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Its note that mDNS is not available on a machine without avahi is no news here.
    const std::string log = (m_dir / "ser2net.log").string();
    // Appending keeps the output of earlier runs when a test stops and restarts the server.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int failed = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start ser2net (scripts/setup installs it)");
    // Ready once both accepters listen; one that never does shows as the test's time-out.
    while (!Listening(m_rawPort) || !Listening(m_telnetPort)) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // waitpid has already reaped the child here, so the id is dropped; Stop must not
            // signal a number the system may reuse.
            m_pid = -1;
            throw std::runtime_error("ser2net ended at start; see " + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Ser2netProgram::WaitForRelease(const std::string& device, std::chrono::seconds deadline) const {
    std::error_code error;
    // The links under /proc show resolved paths, so the simulator's link is resolved before
    // comparing. A device that no longer exists, or a stopped server, counts as released.
    const std::filesystem::path line = std::filesystem::canonical(device, error);
    if (error || m_pid <= 0) return true;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(m_pid) + "/fd";
    const auto holds = [&] {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(descriptors, ignored)) {
            // A descriptor closed between the listing and this read gives an empty path, which
            // never equals the device.
            if (std::filesystem::read_symlink(entry.path(), ignored) == line) return true;
        }
        return false;
    };
    // Nothing tells another process when a descriptor closes: look again
    // every few milliseconds until it has.
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (holds()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Ser2netProgram::Stop() {
    // Makes a second call harmless, such as the destructor's after a test stopped the server
    // itself.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::wstring Ser2netProgram::RawUrl() const { return Url("tcp", m_rawPort); }
std::wstring Ser2netProgram::TelnetUrl() const { return Url("rfc2217", m_telnetPort); }
