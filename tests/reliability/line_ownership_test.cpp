// A line is borrowed, not owned: a terminal someone works in is refused, a
// port is handed back with the settings it had, and a program ended by a
// signal, even killed outright, leaves the line usable by the next user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "panels/panel_flows.h"
#include "serial/local/line_speed.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A pseudo-terminal with both sides held here.
class Terminal {
public:
    Terminal() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_path = ptsname(m_master);
        m_slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        if (m_slave >= 0) close(m_slave);
        if (m_master >= 0) close(m_master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    const std::string& Path() const { return m_path; }
    int Slave() const { return m_slave; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// What a user's terminal looks like: cooked, echoing, at 9600 baud.
void MakeCooked(int fd) {
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    settings.c_lflag |= ICANON | ECHO | ISIG;
    settings.c_oflag |= OPOST;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
    ASSERT_EQ(SetLineSpeed(fd, 9600), 0);
}

struct LineSettings {
    termios modes{};
    std::uint32_t speed = 0;
    bool operator==(const LineSettings& other) const {
        return modes.c_iflag == other.modes.c_iflag && modes.c_oflag == other.modes.c_oflag &&
               modes.c_cflag == other.modes.c_cflag && modes.c_lflag == other.modes.c_lflag &&
               std::memcmp(modes.c_cc, other.modes.c_cc, sizeof modes.c_cc) == 0 &&
               speed == other.speed;
    }
};

void PrintTo(const LineSettings& s, std::ostream* out) {
    *out << std::hex << "iflag " << s.modes.c_iflag << " oflag " << s.modes.c_oflag << " cflag "
         << s.modes.c_cflag << " lflag " << s.modes.c_lflag << std::dec << " speed " << s.speed;
}

LineSettings SettingsOf(int fd) {
    LineSettings settings;
    tcgetattr(fd, &settings.modes);
    GetLineSpeed(fd, &settings.speed);
    return settings;
}

// As root sees it through a descriptor of its own: root passes the exclusive
// flag, and a plain open takes no lock.
LineSettings SettingsOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const LineSettings settings = SettingsOf(fd);
    if (fd >= 0) close(fd);
    return settings;
}

TEST(ControllingTerminalTest, IsRefusedWithItsReasonAndLeftAsItWas) {
    Terminal terminal;
    ASSERT_GE(terminal.Slave(), 0);
    MakeCooked(terminal.Slave());
    // A shell of its own on the terminal: a session leader that took it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t shell = fork();
    if (shell == 0) {
        setsid();
        const int fd = open(terminal.Path().c_str(), O_RDWR);
        if (fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0) (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child could not take the terminal";
    close(ready[0]);
    const LineSettings before = SettingsOf(terminal.Slave());

    Hvx5170UtilAppCore app;
    LineView view;
    view.portBox = Wide(terminal.Path());
    OpenSelectedPort(app, view, false);
    EXPECT_EQ(view.statusTexts.front(), L"Can't open COM port");
    EXPECT_EQ(app.m_line, nullptr);
    EXPECT_NE(app.OpenFailureReason().find("controlling terminal of process " + std::to_string(shell)),
              std::string::npos)
        << app.OpenFailureReason();
    EXPECT_EQ(SettingsOf(terminal.Slave()), before);

    kill(shell, SIGKILL);
    waitpid(shell, nullptr, 0);
}

TEST(ClosedPortTest, GetsBackTheSettingsItHadBeforeOpening) {
    Terminal terminal;
    ASSERT_GE(terminal.Slave(), 0);
    MakeCooked(terminal.Slave());
    const LineSettings before = SettingsOf(terminal.Slave());

    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(Wide(terminal.Path())), 0) << app.OpenFailureReason();
    const LineSettings inUse = SettingsOf(terminal.Slave());
    EXPECT_NE(inUse, before) << "opening makes the line raw at 256000 baud";
    app.CloseComPort();
    EXPECT_EQ(SettingsOf(terminal.Slave()), before);
}

struct Ending {
    const char* name;
    int signalNumber;
    bool handled;   // the program can tidy up first
};

void PrintTo(const Ending& row, std::ostream* out) { *out << row.name; }

const Ending kEndings[] = {
    {"Interrupt", SIGINT, true},   {"Terminate", SIGTERM, true}, {"HangUp", SIGHUP, true},
    {"Quit", SIGQUIT, true},       {"User1", SIGUSR1, true},     {"Alarm", SIGALRM, true},
    {"Killed", SIGKILL, false},
};

class EndedProgramTest : public ::testing::TestWithParam<Ending> {};

// hvx5170ctl run by an ordinary user is ended while it reads; the same user
// then runs it again on the same line.
TEST_P(EndedProgramTest, LeavesTheLineToTheNextUser) {
    const auto runAs = UnprivilegedPrefix();
    if (!runAs) GTEST_SKIP() << "cannot run programs as an unprivileged user (setpriv to nobody failed)";
    ScratchDir dir;
    fs::permissions(dir.Path(), fs::perms::all);   // the user's simulator links its line here
    SimProgram sim(dir.Path(), {}, *runAs);
    const std::string line = fs::read_symlink(sim.Link()).string();
    const LineSettings before = SettingsOf(line);

    CtlProgram monitor({"--port", sim.Link(), "monitor", "--interval", "20"}, dir.Path(), *runAs);
    ASSERT_TRUE(monitor.WaitForLine()) << "hvx5170ctl monitor printed no reading";
    monitor.Signal(GetParam().signalNumber);
    monitor.Wait();
    if (GetParam().handled) {
        EXPECT_EQ(SettingsOf(line), before);
    }

    const ProcessResult next = RunCtl({"--port", sim.Link(), "get", "0x01", "5"}, dir.Path(), *runAs);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.out.find("5170"), std::string::npos) << next.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedProgramTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

}  // namespace
