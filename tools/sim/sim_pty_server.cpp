// The line side of the simulator: a pseudo-terminal whose slave the client
// opens, frame assembly, optional pacing at a baud rate, logging, hang-ups.
#include "tools/sim/sim_pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxFrame = 4096;   // larger than any request; garbage beyond is dropped

struct Pty {
    int master = -1;
    int slave = -1;   // held open so the master never sees a hang-up between clients
    std::string path;

    bool Open(std::string& error) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
            Close();
            return false;
        }
        const char* name = ptsname(master);
        path = name != nullptr ? name : "";
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (slave < 0 || tcgetattr(slave, &raw) != 0) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            Close();
            return false;
        }
        // Raw at once: a cooked line would echo requests back and eat 0x03.
        cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        if (tcsetattr(slave, TCSANOW, &raw) != 0) {
            error = "cannot set raw mode on " + path + ": " + std::strerror(errno);
            Close();
            return false;
        }
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        return true;
    }

    void Close() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
        slave = master = -1;
    }
};

// --link may replace nothing but a link to a pseudo-terminal slave, as this
// simulator makes them (a run that was killed leaves one behind): the path
// may name someone's file in a shared folder.
bool MayReplaceLink(const std::string& link, std::string& problem) {
    struct stat status {};
    if (lstat(link.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        problem = "cannot link " + link + ": " + std::strerror(errno);
        return false;
    }
    std::error_code error;
    if (S_ISLNK(status.st_mode) &&
        std::filesystem::read_symlink(link, error).string().starts_with("/dev/pts/") && !error) {
        return true;
    }
    problem = "refusing to replace " + link + ": it is not a link to a pseudo-terminal";
    return false;
}

class Server {
public:
    Server(HvxSimModel& model, const HvxSimProgramOptions& options)
        : m_model(model), m_options(options), m_start(Clock::now()) {
        if (options.baud != 0) {
            m_charTime = std::chrono::nanoseconds(10'000'000'000LL / options.baud);
            // The line keeps time to the character; the default 50 µs of
            // timer slack would stretch every one of them.
            prctl(PR_SET_TIMERSLACK, 1000, 0, 0, 0);
        }
    }

    int Run();

private:
    std::uint64_t MsSinceStart(Clock::time_point at) const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(at - m_start).count());
    }
    std::uint64_t NowMs() const { return MsSinceStart(Clock::now()); }
    bool Plug();
    void Unplug();
    // Waits until `until` or a stop signal; false when stopping.
    bool WaitUntil(Clock::time_point until);
    // The same, to within a microsecond or two: a wake-up from a timer comes
    // 20 to 50 µs late on a loaded or virtual machine, so it sleeps until a
    // little before and watches the clock for the rest.
    bool WaitPreciselyUntil(Clock::time_point until);
    void TakeInput();
    void HandleFrames();
    // Hands the reply's characters over, each once its last bit would have
    // left the module when the first started at start; whileSending runs
    // after the first has gone.
    void SendReply(const std::vector<std::uint8_t>& bytes, Clock::time_point start,
                   const std::function<void()>& whileSending);
    void Log(std::uint32_t number, char direction, const std::vector<std::uint8_t>& bytes,
             const std::string& note);
    // Paced: how late each reply's last character went out against its due
    // time, logged once at the end (where a benchmark reads it).
    void CountLateness(double lateUs);
    // Paced: the least lateness of any write's last character, which a write
    // of characters that have not crossed the line yet would make negative.
    void CountWriteLateness(Clock::duration late);
    void LogPacing();

    HvxSimModel& m_model;
    const HvxSimProgramOptions& m_options;
    Clock::time_point m_start;
    std::chrono::nanoseconds m_charTime{0};
    Pty m_pty;
    int m_signals = -1;
    bool m_stopping = false;
    std::ofstream m_log;
    std::vector<std::uint8_t> m_input;
    Clock::time_point m_inputArrives;   // when the last byte in m_input has arrived
    // Paced replies: how late the last character's write was after its due
    // time, counted by whole microseconds (the last count: that or more).
    static constexpr std::size_t kLateBuckets = 10'001;
    std::vector<std::uint64_t> m_lateUsCounts;
    std::uint64_t m_pacedReplies = 0;
    double m_lateLeastUs = 0;
    double m_lateMostUs = 0;
    std::uint64_t m_replyWrites = 0;    // write() calls that handed characters over
    double m_writeLateLeastUs = 0;
};

bool Server::Plug() {
    std::string error;
    if (!m_pty.Open(error)) {
        std::fprintf(stderr, "hvx5170-sim: %s\n", error.c_str());
        return false;
    }
    if (!m_options.link.empty()) {
        std::string problem;
        if (!MayReplaceLink(m_options.link, problem)) {
            std::fprintf(stderr, "hvx5170-sim: %s\n", problem.c_str());
            return false;
        }
        // A new link beside the old one, renamed over it: the path never
        // dangles. Its name is this process's own; nothing found there is removed.
        const std::string temporary = m_options.link + "." + std::to_string(getpid()) + ".new";
        std::error_code failed;
        std::filesystem::create_symlink(m_pty.path, temporary, failed);
        if (!failed) {
            std::filesystem::rename(temporary, m_options.link, failed);
            if (failed) {
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
            }
        }
        if (failed) {
            std::fprintf(stderr, "hvx5170-sim: cannot link %s: %s\n", m_options.link.c_str(),
                         failed.message().c_str());
            return false;
        }
    }
    // Printed once the link is in place: a reader of this line may use either.
    std::printf("%s\n", m_pty.path.c_str());
    std::fflush(stdout);
    return true;
}

void Server::Unplug() {
    m_pty.Close();
    m_input.clear();
    // Only while the link still leads to our line: whatever replaced it is not ours.
    std::error_code error;
    if (!m_options.link.empty() && std::filesystem::read_symlink(m_options.link, error) == m_pty.path) {
        std::filesystem::remove(m_options.link, error);
    }
}

bool Server::WaitUntil(Clock::time_point until) {
    while (!m_stopping) {
        const auto now = Clock::now();
        if (now >= until) return true;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
        if (left > std::chrono::milliseconds(2)) {
            pollfd signal{m_signals, POLLIN, 0};
            const int ms = static_cast<int>((left - std::chrono::milliseconds(1)).count() / 1000);
            if (poll(&signal, 1, ms) > 0) m_stopping = true;
        } else {
            // To the microsecond: a reply's characters are due 39 µs apart.
            const auto since = until.time_since_epoch();
            const timespec at{
                .tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count()),
                .tv_nsec = static_cast<long>((since % std::chrono::seconds(1)).count())};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        }
    }
    return false;
}

bool Server::WaitPreciselyUntil(Clock::time_point until) {
    constexpr auto kWakeEarly = std::chrono::microseconds(50);
    if (!WaitUntil(until - kWakeEarly)) return false;
    while (Clock::now() < until) {
    }
    return true;
}

void Server::TakeInput() {
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = ::read(m_pty.master, chunk, sizeof chunk);
        if (got <= 0) return;
        const auto now = Clock::now();
        // With pacing, the characters arrive one after another from when the
        // line became free.
        const auto from = std::max(now, m_input.empty() ? now : m_inputArrives);
        m_inputArrives = from + m_charTime * got;
        m_input.insert(m_input.end(), chunk, chunk + got);
    }
}

void Server::HandleFrames() {
    for (;;) {
        auto stx = std::find(m_input.begin(), m_input.end(), std::uint8_t{0x02});
        if (stx != m_input.begin()) {
            Log(0, '>', std::vector<std::uint8_t>(m_input.begin(), stx), "dropped: no frame");
            m_input.erase(m_input.begin(), stx);
        }
        const auto etx = std::find(m_input.begin(), m_input.end(), std::uint8_t{0x03});
        if (etx == m_input.end()) {
            if (m_input.size() > kMaxFrame) {
                Log(0, '>', m_input, "dropped: no end of frame");
                m_input.clear();
            }
            return;
        }
        std::vector<std::uint8_t> frame(m_input.begin(), etx + 1);
        m_input.erase(m_input.begin(), etx + 1);
        // The module reads the request once its last character has arrived,
        // and times its reply from then, however late this program woke.
        // The reply is made at once, as of that time: a reply's sender sleeps
        // only until its first characters are due, one wake-up less.
        const Clock::time_point requestEnd =
            m_inputArrives - m_charTime * static_cast<long>(m_input.size());
        const HvxSimReply reply = m_model.Handle(frame, MsSinceStart(requestEnd));
        if ((reply.hangUp || reply.bytes.empty()) && !WaitUntil(requestEnd)) return;
        if (reply.hangUp || reply.bytes.empty()) Log(reply.requestNumber, '>', frame, "");
        if (!reply.warning.empty()) {
            std::fprintf(stderr, "hvx5170-sim: %s\n", reply.warning.c_str());
            std::fflush(stderr);
        }
        if (reply.hangUp) {
            Log(reply.requestNumber, '<', {}, reply.note);
            Unplug();
            if (WaitUntil(Clock::now() + std::chrono::milliseconds(m_options.model.rebootMs)) &&
                !Plug()) {
                m_stopping = true;
            }
            return;
        }
        if (reply.bytes.empty()) {
            Log(reply.requestNumber, '<', {}, reply.note.empty() ? "no reply" : reply.note);
            continue;
        }
        // A reply this program is late with catches up by at most 1 ms:
        // more would bunch characters that a module spaces out.
        const Clock::time_point replyStart =
            std::max(requestEnd + std::chrono::milliseconds(reply.delayMs),
                     Clock::now() - std::chrono::milliseconds(1));
        // Logged while the reply goes out, before its last character: a
        // reader of the log who has the reply finds both lines.
        SendReply(reply.bytes, replyStart, [&] {
            Log(reply.requestNumber, '>', frame, "");
            Log(reply.requestNumber, '<', reply.bytes, reply.note);
        });
    }
}

void Server::SendReply(const std::vector<std::uint8_t>& bytes, Clock::time_point start,
                       const std::function<void()>& whileSending) {
    const bool paced = m_charTime.count() != 0;
    if (!paced) {
        // Unpaced: the whole reply at once, at its time.
        whileSending();
        if (!WaitUntil(start)) return;
    }
    const std::size_t group = m_options.fifoTrigger;
    const auto giveUp = std::max(start, Clock::now()) + std::chrono::seconds(1) +
                        m_charTime * bytes.size();
    bool logged = !paced;
    std::size_t sent = 0;
    while (sent < bytes.size() && !m_stopping) {
        std::size_t due = bytes.size();
        auto now = Clock::now();
        if (paced) {
            // The k-th character has crossed the line k character times
            // after the start; the reader gets whole groups of them, and the
            // reply's tail once its last character has crossed.
            const std::size_t crossed =
                now < start ? 0
                            : std::min<std::size_t>(bytes.size(), static_cast<std::size_t>((now - start) / m_charTime));
            due = crossed == bytes.size() ? crossed : crossed / group * group;
        }
        if (due > sent) {
            if (!logged && due == bytes.size()) {
                whileSending();   // no character left to log behind
                logged = true;
                now = Clock::now();
            }
            const ssize_t written = ::write(m_pty.master, bytes.data() + sent, due - sent);
            if (written > 0) {
                sent += static_cast<std::size_t>(written);
                ++m_replyWrites;
                if (paced) CountWriteLateness(now - (start + m_charTime * static_cast<long>(sent)));
            }
            if (written < 0 && errno != EAGAIN && errno != EINTR) return;
        }
        if (sent == bytes.size()) {
            if (paced) {
                const auto end = start + m_charTime * static_cast<long>(bytes.size());
                CountLateness(std::chrono::duration<double, std::micro>(Clock::now() - end).count());
            }
            break;
        }
        if (!logged && sent > 0) {
            whileSending();
            logged = true;
            continue;
        }
        if (Clock::now() > giveUp) {
            Log(0, '<', {}, "reply cut: the line does not take it");
            break;
        }
        if (paced && due == sent) {
            // The last character completes the reply for its reader: it goes
            // out on time, the other groups as soon as the timer wakes this
            // program.
            const std::size_t next = std::min(bytes.size(), (sent / group + 1) * group);
            const auto at = start + m_charTime * static_cast<long>(next);
            if (next == bytes.size()) {
                WaitPreciselyUntil(at);
            } else {
                WaitUntil(at);
            }
        } else {
            pollfd out{m_pty.master, POLLOUT, 0};
            poll(&out, 1, 10);
        }
    }
}

void Server::Log(std::uint32_t number, char direction, const std::vector<std::uint8_t>& bytes,
                 const std::string& note) {
    if (!m_log.is_open()) return;
    char head[64];
    std::snprintf(head, sizeof head, "%10.3f #%u %c", static_cast<double>(NowMs()) / 1000.0,
                  number, direction);
    std::string hex;
    std::string text;
    for (std::uint8_t byte : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, " %02X", byte);
        hex += two;
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    m_log << head << hex;
    if (!bytes.empty()) m_log << "  |" << text << '|';
    if (!note.empty()) m_log << "  (" << note << ')';
    m_log << '\n';
    m_log.flush();
}

void Server::CountLateness(double lateUs) {
    if (m_lateUsCounts.empty()) m_lateUsCounts.assign(kLateBuckets, 0);
    m_lateLeastUs = m_pacedReplies == 0 ? lateUs : std::min(m_lateLeastUs, lateUs);
    m_lateMostUs = m_pacedReplies == 0 ? lateUs : std::max(m_lateMostUs, lateUs);
    ++m_pacedReplies;
    ++m_lateUsCounts[static_cast<std::size_t>(std::clamp(lateUs, 0.0, static_cast<double>(kLateBuckets - 1)))];
}

void Server::CountWriteLateness(Clock::duration late) {
    const double us = std::chrono::duration<double, std::micro>(late).count();
    m_writeLateLeastUs = m_replyWrites == 1 ? us : std::min(m_writeLateLeastUs, us);
}

void Server::LogPacing() {
    if (!m_log.is_open() || m_pacedReplies == 0) return;
    // The whole microseconds below which the given share of the replies lies.
    const auto below = [&](double share) {
        const auto wanted = static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(m_pacedReplies)));
        std::uint64_t counted = 0;
        for (std::size_t us = 0; us < kLateBuckets; ++us) {
            counted += m_lateUsCounts[us];
            if (counted >= wanted) return static_cast<double>(us);
        }
        return static_cast<double>(kLateBuckets - 1);
    };
    char line[256];
    std::snprintf(line, sizeof line,
                  "%10.3f pacing: replies %llu writes %llu last-character-late-us min %.1f median %.0f p90 %.0f "
                  "p99 %.0f max %.1f write-late-us min %.1f\n",
                  static_cast<double>(NowMs()) / 1000.0, static_cast<unsigned long long>(m_pacedReplies),
                  static_cast<unsigned long long>(m_replyWrites), m_lateLeastUs, below(0.5), below(0.9),
                  below(0.99), m_lateMostUs, m_writeLateLeastUs);
    m_log << line;
    m_log.flush();
}

int Server::Run() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    m_signals = signalfd(-1, &stops, SFD_CLOEXEC);
    if (m_signals < 0) {
        std::perror("hvx5170-sim: signalfd");
        return 1;
    }
    if (!m_options.log.empty()) {
        m_log.open(m_options.log, std::ios::app);
        if (!m_log) {
            std::fprintf(stderr, "hvx5170-sim: cannot write %s\n", m_options.log.c_str());
            return 1;
        }
    }
    if (!Plug()) {
        Unplug();
        return 1;
    }
    while (!m_stopping) {
        pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_pty.master, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;
        if (fds[1].revents != 0) {
            TakeInput();
            HandleFrames();
        }
    }
    Unplug();
    LogPacing();
    ::close(m_signals);
    return 0;
}

}  // namespace

int HvxSimServe(HvxSimModel& model, const HvxSimProgramOptions& options) {
    Server server(model, options);
    return server.Run();
}
