// Firmware uploads of 256 KiB for each module family over the serial link to
// hvx5170-sim --baud 256000, timed against the line's lower bound.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/bench_stats.h"
#include "bench/reference_run.h"
#include "serial/prompt_wakeups.h"
#include "session/hvx_app_core.h"
#include "tests/support/firmware_image.h"
#include "tests/support/terminal_server.h"

namespace {

constexpr std::size_t kImageSize = 256 * 1024;

struct Family {
    const char* name;
    std::vector<std::string> simArgs;
};

const std::string* g_image = nullptr;
std::size_t g_position = 0;

HvxResult ReadPart(void* /*context*/, std::uint8_t* buffer, std::uint32_t count) {
    if (g_position + count > g_image->size()) return HVX_E_UPG_FILE_ERROR;
    std::memcpy(buffer, g_image->data() + g_position, count);
    g_position += count;
    return HVX_OK;
}

void IgnoreProgress(void*, std::uint32_t, std::int32_t) {}

}  // namespace

Figures MeasureUploads(BenchRoute route) {
    const std::vector<Family> families = {
        {"5130v13", {"--type", "5130", "--firmware", "13"}},
        {"5130v14", {"--type", "5130", "--firmware", "14"}},
        {"5170", {"--type", "5170", "--mode", "1"}},   // type 2 runs in firmware-upgrade mode
        {"5150", {"--type", "5150"}},
    };
    Figures figures;
    for (const Family& family : families) {
        ScratchDir scratch("bench");
        const std::string image = WriteImage(scratch / "image.hvx", kImageSize);
        const std::filesystem::path received = scratch / "image.out";
        std::vector<std::string> args = {"--baud", "256000", "--steady", "--image-out", received.string()};
        args.insert(args.end(), family.simArgs.begin(), family.simArgs.end());
        BenchSim sim(args);
        std::unique_ptr<Ser2netProgram> server;
        std::wstring port(sim.LinePath().begin(), sim.LinePath().end());
        if (route != BenchRoute::Direct) {
            server = std::make_unique<Ser2netProgram>(scratch.Path(), sim.LinePath());
            port = route == BenchRoute::Raw ? server->RawUrl() : server->TelnetUrl();
        }

        Hvx5170UtilAppCore core;
        if (core.OpenComPort(port) != 0) throw std::runtime_error("cannot open the port: " + core.OpenFailureReason());
        LineCount count;
        RegisterCountingTransport(&core, &count);
        std::uint32_t moduleType = 0;
        std::uint32_t updateType = 0;
        if (HvxGetSetting(0x01, 5, &moduleType) != HVX_OK || HvxLookupUpdateType(moduleType, &updateType) != HVX_OK)
            throw std::runtime_error("no module type from the simulator");
        count = LineCount{};   // the upload alone from here

        g_image = &image;
        g_position = 0;
        const auto started = BenchClock::now();
        const HvxResult result =
            HvxUpgradeFirmware(static_cast<std::int32_t>(image.size()), updateType, ReadPart, IgnoreProgress);
        const double seconds = std::chrono::duration<double>(BenchClock::now() - started).count();
        core.CloseComPort();
        if (result != HVX_OK)
            throw std::runtime_error(std::string("upload to ") + family.name + " failed: " + HvxResultName(result));
        if (FileBytes(received) != image)
            throw std::runtime_error(std::string("the ") + family.name + " simulator received another image");

        count.EndExchange();
        const std::string key = RouteKey(route, "upload.") + family.name;
        figures[key + ".time"] = seconds;
        figures[key + ".bound"] = count.BoundSeconds();
        figures[key + ".ratio"] = seconds / count.BoundSeconds();
        figures[key + ".beyond"] = Median(count.beyondWireUs);
        figures[key + ".stalls"] = count.StallShare(seconds);
    }
    return figures;
}

Figures MeasurePacedExchanges(const BenchPrograms& programs, int exchanges) {
    ScratchDir scratch("bench");
    const SimLog log(scratch / "sim.log");
    std::optional<BenchSim> sim(std::in_place, PacedSimLogging(log));
    Hvx5170UtilAppCore core;
    if (core.OpenComPort(std::wstring(sim->LinePath().begin(), sim->LinePath().end())) != 0)
        throw std::runtime_error("cannot open " + sim->LinePath());
    // What the kernel gives the tool's thread while its port is open.
    const double toolSliceUs = static_cast<double>(ThreadTimeSliceNs()) / 1000.0;
    LineCount count;
    RegisterCountingTransport(&core, &count);
    std::uint32_t value = 0;
    HvxGetSetting(0x01, 5, &value);   // the simulator's first answer may come late
    count = LineCount{};
    std::vector<double> eachMs;
    eachMs.reserve(static_cast<std::size_t>(exchanges));
    const auto started = BenchClock::now();
    auto before = started;
    for (int i = 0; i < exchanges; ++i) {
        if (HvxGetSetting(0x01, 5, &value) != HVX_OK) throw std::runtime_error("paced read failed");
        const auto after = BenchClock::now();
        eachMs.push_back(std::chrono::duration<double, std::milli>(after - before).count());
        before = after;
    }
    const double seconds = std::chrono::duration<double>(before - started).count();
    core.CloseComPort();
    sim.reset();   // its log complete
    // The same reads, the first one too, from the least client: timed from
    // the end of the first, as the tool's are.
    const ReferenceRun reference = RunReference(programs.reference, ExchangesInSimLog(log));
    const double referenceMs = ReferenceSpanMs(reference, 0);
    const double toolMs = seconds / exchanges * 1e3;
    const double wireMs = count.BoundSeconds() / exchanges * 1e3;
    // Typical exchanges: on a shared machine a few exchanges that wait for
    // another program's time slice decide the means, and they fall on either
    // program by chance; the medians compare what each does per exchange.
    const double toolTypicalMs = Median(eachMs);
    const double referenceTypicalMs = Median(ReferenceExchangeMs(reference, 0));
    return {
        {"exchange.time", toolMs},
        {"exchange.wire", wireMs},
        {"exchange.ratio", toolMs / wireMs},
        {"exchange.reference", referenceMs},
        {"exchange.typical", toolTypicalMs},
        {"exchange.reference.typical", referenceTypicalMs},
        {"exchange.simline", referenceTypicalMs / wireMs},
        {"exchange.tool", toolTypicalMs / referenceTypicalMs},
        {"exchange.simline.mean", referenceMs / wireMs},
        {"exchange.tool.mean", toolMs / referenceMs},
        {"exchange.sim.late", reference.pacing.lateMedianUs},
        {"exchange.sim.late.p99", reference.pacing.lateP99Us},
        {"exchange.sim.writes", reference.pacing.writesPerReply},
        {"exchange.sim.fifo", reference.simFifo ? 1.0 : 0.0},
        {"exchange.slice.tool", toolSliceUs},
        {"exchange.slice.reference", reference.sliceUs},
    };
}
