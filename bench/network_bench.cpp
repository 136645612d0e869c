// The same paced simulator on its pseudo-terminal and through Debian's ser2net
// on loopback: single reads, hvx5170ctl show, and a fleet of upgrades.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_fleet.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "session/hvx_app_core.h"
#include "tests/support/firmware_image.h"
#include "tests/support/terminal_server.h"

namespace {

constexpr std::size_t kImageSize = 256 * 1024;

const BenchRoute kRoutes[] = {BenchRoute::Direct, BenchRoute::Raw, BenchRoute::Rfc2217};

std::wstring PortOf(BenchRoute route, const SimProcess& sim, const Ser2netProgram& server) {
    if (route == BenchRoute::Raw) return server.RawUrl();
    if (route == BenchRoute::Rfc2217) return server.TelnetUrl();
    return {sim.LinePath().begin(), sim.LinePath().end()};
}

std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }

// Seconds per read of (0x01, 5), over reads one after another.
double SecondsPerRead(const std::wstring& port, int reads) {
    Hvx5170UtilAppCore core;
    if (core.OpenComPort(port) != 0) throw std::runtime_error("cannot open the port: " + core.OpenFailureReason());
    std::uint32_t value = 0;
    HvxGetSetting(0x01, 5, &value);   // the first answer may come late
    const auto started = BenchClock::now();
    for (int i = 0; i < reads; ++i) {
        if (HvxGetSetting(0x01, 5, &value) != HVX_OK) throw std::runtime_error("read failed");
    }
    return std::chrono::duration<double>(BenchClock::now() - started).count() / reads;
}

double ShowSeconds(const BenchPrograms& programs, const std::string& port, const std::string& configHome) {
    return RunMeasured({programs.ctl, "--port", port, "show"}, {{"XDG_CONFIG_HOME", configHome}}).wallSeconds;
}

}  // namespace

std::string RouteKey(BenchRoute route, const std::string& prefix) {
    if (route == BenchRoute::Raw) return "net.raw." + prefix;
    if (route == BenchRoute::Rfc2217) return "net.rfc2217." + prefix;
    return prefix;
}

Figures MeasureNetworkReadsAndShow(const BenchPrograms& programs, int reads) {
    ScratchDir scratch("bench");
    BenchSim sim(kPacedSim);
    Ser2netProgram server(scratch.Path(), sim.LinePath());
    // ser2net lets go of the device a moment after its client has left; a
    // connection in that moment is turned away.
    const auto released = [&] {
        if (!server.WaitForRelease(sim.LinePath())) throw std::runtime_error("ser2net keeps the line");
    };
    Figures figures;
    double directRead = 0;
    double directShow = 0;
    for (const BenchRoute route : kRoutes) {
        const double read = SecondsPerRead(PortOf(route, sim, server), reads);
        released();
        const double show = programs.ctl.empty()
                                ? 0
                                : ShowSeconds(programs, Narrow(PortOf(route, sim, server)), scratch.Path().string());
        released();
        const std::string key = route == BenchRoute::Direct ? "net.direct." : RouteKey(route, "");
        figures[key + "read"] = read * 1e3;
        if (show > 0) figures[key + "show"] = show * 1e3;
        if (route == BenchRoute::Direct) {
            directRead = read;
            directShow = show;
            continue;
        }
        figures[key + "read.ratio"] = read / directRead;
        if (show > 0) figures[key + "show.ratio"] = show / directShow;
    }
    return figures;
}

Figures MeasureFleet(const BenchPrograms& programs) {
    if (programs.ctl.empty()) return {};
    constexpr int kModules = 8;
    // A 5130 below version 14 takes its parts as hex digits and does not
    // restart: the run is the upload, with no reboot wait in it.
    const std::vector<std::string> family = {"--type", "5130", "--firmware", "13"};
    ScratchDir scratch("bench");
    const std::string firmware = (scratch / "firmware.hvx").string();
    const std::string image = WriteImage(firmware, kImageSize);

    // The pauses the upgrade asks for, counted once in this process on an
    // unpaced simulator: they belong to each module's line bound.
    double pauseSeconds = 0;
    {
        std::vector<std::string> args = {"--steady"};
        args.insert(args.end(), family.begin(), family.end());
        BenchSim sim(args);
        Hvx5170UtilAppCore core;
        if (core.OpenComPort(std::wstring(sim.LinePath().begin(), sim.LinePath().end())) != 0)
            throw std::runtime_error("cannot open " + sim.LinePath());
        LineCount count;
        RegisterCountingTransport(&core, &count);
        static std::istringstream* source = nullptr;
        std::istringstream in(image);
        source = &in;
        const auto read = [](void*, std::uint8_t* buffer, std::uint32_t n) -> HvxResult {
            return source->read(reinterpret_cast<char*>(buffer), n) ? HVX_OK : HVX_E_UPG_FILE_ERROR;
        };
        if (HvxUpgradeFirmware(kImageSize, 1, read, [](void*, std::uint32_t, std::int32_t) {}) != HVX_OK)
            throw std::runtime_error("counting upload failed");
        pauseSeconds = static_cast<double>(count.pauseMs) / 1000.0;
    }

    BenchFleet fleet(kModules, kUartFifoTrigger, family);
    std::vector<std::unique_ptr<ChildProcess>> upgrades;
    std::vector<BenchClock::time_point> starts;
    std::vector<int> ends;   // a pidfd per upgrade: readable once it has ended
    for (int i = 0; i < kModules; ++i) {
        starts.push_back(BenchClock::now());
        upgrades.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{programs.ctl, "--port", fleet.ports[i], "upgrade", firmware},
            Environment{{"XDG_CONFIG_HOME", fleet.dirs[i]->Path().string()}}, ChildProcess::kDiscarded,
            ChildProcess::kDiscarded));
        // glibc 2.36's <sys/pidfd.h> declares it without C linkage for C++.
        ends.push_back(static_cast<int>(syscall(SYS_pidfd_open, upgrades.back()->Pid(), 0)));
        if (ends.back() < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
    }
    // Each upgrade is timed at its own end, whichever ends first: reaped in
    // turn, a later one would be timed when an earlier one was done.
    std::vector<double> seconds(kModules, -1);
    for (int left = kModules; left > 0;) {
        std::vector<pollfd> running;
        std::vector<int> which;
        for (int i = 0; i < kModules; ++i) {
            if (seconds[i] >= 0) continue;
            running.push_back({ends[i], POLLIN, 0});
            which.push_back(i);
        }
        if (poll(running.data(), running.size(), -1) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        const auto now = BenchClock::now();
        for (std::size_t k = 0; k < running.size(); ++k) {
            if (running[k].revents == 0) continue;
            const int i = which[k];
            seconds[i] = std::chrono::duration<double>(now - starts[i]).count();
            close(ends[i]);
            --left;
        }
    }
    Figures figures;
    double worst = 0;
    for (int i = 0; i < kModules; ++i) {
        const ProcessResult end = upgrades[i]->Finish();
        if (end.exitCode != 0)
            throw std::runtime_error("upgrade " + std::to_string(i + 1) + " failed on " + fleet.ports[i]);
        const double bound = WireSeconds(fleet.logs[i]) + pauseSeconds;
        const double ratio = seconds[i] / bound;
        figures["fleet." + std::to_string(i + 1) + "." + BenchFleet::Route(i)] = ratio;
        worst = std::max(worst, ratio);
    }
    figures["fleet.worst"] = worst;
    return figures;
}
