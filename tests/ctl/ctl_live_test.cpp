// monitor --live on a real pseudo-terminal: the block redrawn in place shows
// what the simulator served; the keys, the refusals, and the line kept across
// a hang-up in every monitor form.
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "tests/ctl/ctl_fixture.h"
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

    const std::vector<LoggedFrame> replies = sim.Frames('<');
    ASSERT_EQ(replies.size(), 6u * 11u);
    std::map<Setting, std::uint64_t> last;
    std::int64_t peakSnr = INT32_MIN;
    for (const LoggedFrame& reply : replies) {
        last[{reply.Category(), reply.Setting()}] = reply.Value();
        if (reply.Category() == 0x92 && reply.Setting() == 2) {
            peakSnr = std::max<std::int64_t>(peakSnr, static_cast<std::int32_t>(reply.Value()));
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

// Small terminals get a smaller block: nothing wraps, nothing scrolls out of
// reach of the redraw, and the header always says how to quit. A dumb
// terminal gets plain lines without a single escape code.
struct SizeCase {
    const char* name;
    TerminalOptions terminal;
    Environment environment;
    bool bars;         // the level lines keep their bars
    bool escapes;      // the output may hold escape codes
};

class LiveSize : public CtlTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(LiveSize, TheBlockFitsTheTerminal) {
    Simulator sim(Dir());
    Environment environment = CtlEnvironment(ConfigHome());
    for (const auto& [name, value] : GetParam().environment) environment[name] = value;
    TerminalProcess live(LiveCommand(sim, {"--interval", "20", "--count", "3"}), environment,
                         GetParam().terminal);
    EXPECT_EQ(live.Finish(), 0) << live.Output();
    const std::string& output = live.Output();
    EXPECT_EQ(Contains(output, "\x1b"), GetParam().escapes) << output;

    Screen screen;
    screen.Feed(output);
    std::vector<std::string> rows = screen.Rows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    const std::size_t columns = GetParam().terminal.columns != 0 ? GetParam().terminal.columns : 80;
    for (const std::string& row : rows) {
        EXPECT_LT(row.size(), columns) << "wraps: " << row;
    }
    ASSERT_FALSE(rows.empty());
    if (GetParam().escapes) {
        const std::size_t height = GetParam().terminal.rows != 0 ? GetParam().terminal.rows : 24;
        EXPECT_LT(rows.size(), height) << "one block, shorter than the terminal";
        EXPECT_TRUE(Contains(rows.front(), "q: quit")) << rows.front();
    } else {
        // Three blocks one after the other, each with its header.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const std::string& row) { return Contains(row, "q: quit"); }),
                  3);
    }
    EXPECT_FALSE(screen.RowStartingWith("Lock").empty()) << output;
    EXPECT_FALSE(screen.RowStartingWith("SNR").empty()) << output;
    EXPECT_EQ(Contains(screen.RowStartingWith("SNR"), "["), GetParam().bars) << screen.RowStartingWith("SNR");
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, LiveSize,
    testing::Values(SizeCase{"Standard", {80, 24}, {}, true, true},
                    SizeCase{"Narrow", {60, 24}, {}, true, true},
                    SizeCase{"TooNarrowForBars", {40, 24}, {}, false, true},
                    SizeCase{"SmallAndLow", {30, 8}, {}, false, true},
                    SizeCase{"Dumb", {80, 24}, {{"TERM", "dumb"}}, true, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(CtlTest, LiveWithoutColourHasNoColourCodes) {
    Simulator sim(Dir());
    Environment environment = CtlEnvironment(ConfigHome());
    environment["NO_COLOR"] = "1";
    TerminalProcess live(LiveCommand(sim, {"--interval", "20", "--count", "2"}), environment);
    EXPECT_EQ(live.Finish(), 0) << live.Output();
    EXPECT_FALSE(Contains(live.Output(), "\x1b[1;3")) << live.Output();
    EXPECT_TRUE(Contains(live.Output(), "LOCKED")) << live.Output();
}

// A terminal that goes away (its window closed, tmux killed) ends the run and
// lets go of the port, whether or not a SIGHUP comes with it.
struct GoneCase {
    const char* name;
    bool controlling;
};

class LiveTerminalGone : public CtlTest, public testing::WithParamInterface<GoneCase> {};

TEST_P(LiveTerminalGone, EndsTheRunAndReleasesThePort) {
    Simulator sim(Dir());
    TerminalOptions terminal;
    terminal.controlling = GetParam().controlling;
    TerminalProcess live(LiveCommand(sim, {"--interval", "50"}), CtlEnvironment(ConfigHome()), terminal);
    ASSERT_TRUE(live.WaitFor("readings/s")) << live.Output();
    live.HangUp();
    const int status = live.WaitForEnd();
    ASSERT_NE(status, TerminalProcess::kStillRunning) << "still reading with nobody to watch";
    EXPECT_NE(status, -1) << "killed by the signal instead of ending properly";
    const ProcessResult next = Ctl(sim, {"get", "1", "5"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, LiveTerminalGone,
    testing::Values(GoneCase{"InputAndOutputGone", false}, GoneCase{"HungUpWithSignal", true}),
    [](const testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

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
    testing::Values(RefusalCase{"OutputIsNoTerminal", {"monitor", "--live"}, "--live needs a terminal for its output"},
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
                         " again in 500 ms, then less often while it stays away\nhvx5170ctl: line back\n");
    if (!GetParam().live) {
        const bool csv = !GetParam().form.empty();
        const std::size_t header = csv ? 1 : 2;
        ASSERT_EQ(out.size(), header + 4) << "four readings, none while the line was gone";
        EXPECT_TRUE(Contains(out[header + 1], "HVX_E_"));
        for (std::size_t i : {header + 2, header + 3}) {
            EXPECT_FALSE(Contains(out[i], "HVX_E_")) << out[i];
            // The power level was read: a CSV field, the plain line's fifth word.
            EXPECT_TRUE(csv ? !Split(out[i], ',')[4].empty() : Contains(out[i], "-35.2")) << out[i];
        }
    }
    // Once back, one read of the module type before the readings go on.
    EXPECT_EQ(sim.Requests().size(), 14u + 1u + 2u * 11u) << "no request while the line was gone";
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, HangUp,
    testing::Values(HangUpCase{"Lines", {}, false}, HangUpCase{"Csv", {"--csv"}, false},
                    HangUpCase{"Live", {"--live"}, true}),
    [](const testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

}  // namespace
