// monitor --live on a real pseudo-terminal: the block redrawn in place shows
// what the simulator served; the keys, the refusals, and the line kept across
// a hang-up in every monitor form.
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "tests/ctl/ctl_fixture.h"
#include "tests/ctl/sim_log.h"
#include "tests/ctl/terminal.h"

namespace {

using Setting = std::pair<std::uint32_t, std::uint32_t>;

// "%.2f" of signed tenths, then the unit; "-" for the module's "no value".
std::string Tenths(std::uint64_t raw, const char* unit) {
    if (raw == 0x80000000u) return "-";
    if (raw == 0x80000001u && std::string(unit) == "dB") return "N/A";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%s", static_cast<std::int32_t>(raw) / 10.0, unit);
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> LiveCommand(const Simulator& sim, std::vector<std::string> options) {
    std::vector<std::string> args{"--port", sim.Link(), "monitor", "--live"};
    args.insert(args.end(), options.begin(), options.end());
    return CtlCommand(args);
}

TEST_F(CtlTest, LiveBlockShowsTheServedValuesInPlace) {
    Simulator sim(Dir(), {"--signal", "sweep:2"});   // figures that change from reading to reading
    TerminalProcess live(LiveCommand(sim, {"--interval", "100", "--count", "6"}),
                         CtlEnvironment(ConfigHome()));
    EXPECT_EQ(live.Finish(), 0) << live.Output();
    Screen screen;
    screen.Feed(live.Output());

    const std::vector<LoggedFrame> replies = LoggedFrames(sim.Log(), '<');
    ASSERT_EQ(replies.size(), 6u * 11u);
    std::map<Setting, std::uint64_t> last;
    std::int64_t peakSnr = INT32_MIN;
    for (const LoggedFrame& reply : replies) {
        last[{reply.category, reply.setting}] = reply.value;
        if (reply.category == 0x92 && reply.setting == 2) {
            peakSnr = std::max<std::int64_t>(peakSnr, static_cast<std::int32_t>(reply.value));
        }
    }
    EXPECT_EQ(std::count_if(screen.Rows().begin(), screen.Rows().end(),
                            [](const std::string& row) { return row.rfind("SNR", 0) == 0; }),
              1)
        << "one block, redrawn in place";
    const std::string lock = screen.RowStartingWith("Lock");
    EXPECT_TRUE(Contains(lock, last[{0x91, 1}] == 1 ? "LOCKED" : "NO LOCK")) << lock;
    const std::pair<const char*, std::string> rows[] = {
        {"Power level", Tenths(last[{0x92, 1}], "dBmV")}, {"SNR", Tenths(last[{0x92, 2}], "dB")},
        {"MER", Tenths(last[{0x92, 3}], "dB")},           {"Es/N0", Tenths(last[{0x92, 4}], "dB")},
        {"Eb/N0", Tenths(last[{0x92, 5}], "dB")},         {"Link margin", Tenths(last[{0x92, 6}], "dB")},
    };
    for (const auto& [name, value] : rows) {
        const std::string row = screen.RowStartingWith(name);
        EXPECT_TRUE(Contains(row, " " + value + "  [")) << name << ": " << row;
    }
    const std::string snr = screen.RowStartingWith("SNR");
    EXPECT_TRUE(Contains(snr, "peak " + Tenths(static_cast<std::uint32_t>(peakSnr), "dB"))) << snr;
    EXPECT_TRUE(Contains(snr, "|")) << "the peak's mark: " << snr;
    EXPECT_TRUE(Contains(screen.Rows().front(), "readings/s")) << screen.Rows().front();
    EXPECT_TRUE(Contains(screen.Rows().front(), "q: quit")) << screen.Rows().front();
    EXPECT_TRUE(Contains(screen.RowStartingWith("Reading"), "OK"));
}

TEST_F(CtlTest, LiveQuitKeyEndsTheRunAndGivesTheKeyboardBack) {
    Simulator sim(Dir());
    TerminalProcess live(LiveCommand(sim, {"--interval", "50"}), CtlEnvironment(ConfigHome()));
    ASSERT_TRUE(live.WaitFor("readings/s")) << live.Output();
    live.Type("q");
    EXPECT_EQ(live.Finish(), 0) << live.Output();
    EXPECT_TRUE(Contains(live.Output(), "\x1b[?25h")) << "cursor shown again";
}

TEST_F(CtlTest, LiveCtrlCAfterFailedReadingsExitsOne) {
    Simulator sim(Dir(), {"--fault", "no-reply@0x92:2"});
    TerminalProcess live(LiveCommand(sim, {"--interval", "50"}), CtlEnvironment(ConfigHome()));
    ASSERT_TRUE(live.WaitFor("HVX_E_")) << live.Output();
    live.Signal(SIGINT);
    EXPECT_EQ(live.Finish(), 1) << live.Output();
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

class LiveRefusal : public CtlTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(LiveRefusal, ExitsTwoAndSendsNothing) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, GetParam().says)) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(sim.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, LiveRefusal,
    testing::Values(RefusalCase{"OutputIsNoTerminal", {"monitor", "--live"}, "use --csv"},
                    RefusalCase{"WithCsv", {"monitor", "--live", "--csv"}, "do not go together"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The simulator hangs up in the middle of the second reading and brings a new
// line after its reboot time; the tool notes both once and reads on.
struct HangUpCase {
    const char* name;
    std::vector<std::string> form;
    bool live;
};

class HangUp : public CtlTest, public testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUp, LineLostOnceThenBackAndReadingsGoOn) {
    Simulator sim(Dir(), {"--fault", "hangup@14"});
    std::vector<std::string> args{"monitor", "--count", "4", "--interval", "20"};
    args.insert(args.end(), GetParam().form.begin(), GetParam().form.end());
    std::string notes;
    int exitCode = -1;
    std::vector<std::string> out;
    if (GetParam().live) {
        std::vector<std::string> all{"--port", sim.Link()};
        all.insert(all.end(), args.begin(), args.end());
        TerminalProcess live(CtlCommand(all), CtlEnvironment(ConfigHome()));
        exitCode = live.Finish();
        Screen screen;
        screen.Feed(live.Output());
        for (const std::string& row : screen.Rows()) {
            if (row.rfind("hvx5170ctl: line", 0) == 0) notes += row + "\n";
        }
        EXPECT_TRUE(Contains(screen.RowStartingWith("Reading"), "OK")) << live.Output();
    } else {
        const ProcessResult r = Ctl(sim, args);
        exitCode = r.exitCode;
        notes = r.err;
        out = SplitLines(r.out);
    }
    EXPECT_EQ(exitCode, 1) << "the reading cut by the hang-up failed";
    EXPECT_EQ(notes, "hvx5170ctl: line lost; opening " + sim.Link() +
                         " again every 500 ms\nhvx5170ctl: line back\n");
    if (!GetParam().live) {
        const std::size_t header = GetParam().form.empty() ? 0 : 1;
        ASSERT_EQ(out.size(), header + 4) << "four readings, none while the line was gone";
        const char separator = GetParam().form.empty() ? '\t' : ',';
        EXPECT_TRUE(Contains(out[header + 1], "HVX_E_"));
        for (std::size_t i : {header + 2, header + 3}) {
            EXPECT_FALSE(Contains(out[i], "HVX_E_")) << out[i];
            EXPECT_EQ(Split(out[i], separator)[4].empty(), false) << out[i];
        }
    }
    EXPECT_EQ(sim.Requests().size(), 14u + 2u * 11u) << "no request while the line was gone";
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, HangUp,
    testing::Values(HangUpCase{"Lines", {}, false}, HangUpCase{"Csv", {"--csv"}, false},
                    HangUpCase{"Live", {"--live"}, true}),
    [](const testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

}  // namespace
