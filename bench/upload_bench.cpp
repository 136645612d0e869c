// Firmware uploads of 256 KiB for each module family over the serial link to
// hvx5170-sim --baud 256000, timed against the line's lower bound.
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/reference_run.h"
#include "serial/hvx_app_core.h"
#include "tests/support/terminal_server.h"

namespace {

constexpr std::size_t kImageSize = 256 * 1024;

struct Family {
    const char* name;
    std::vector<std::string> simArgs;
};

std::vector<std::uint8_t> MakeImage() {
    std::vector<std::uint8_t> image(kImageSize);
    std::mt19937 random(5170);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    return image;
}

const std::vector<std::uint8_t>* g_image = nullptr;
std::size_t g_position = 0;

HvxResult ReadPart(void* /*context*/, std::uint8_t* buffer, std::uint32_t count) {
    if (g_position + count > g_image->size()) return HVX_E_UPG_FILE_ERROR;
    std::memcpy(buffer, g_image->data() + g_position, count);
    g_position += count;
    return HVX_OK;
}

void IgnoreProgress(void*, std::uint32_t, std::int32_t) {}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Figures MeasureUploads(const BenchPrograms& programs, BenchRoute route) {
    const std::vector<Family> families = {
        {"5130v13", {"--type", "5130", "--firmware", "13"}},
        {"5130v14", {"--type", "5130", "--firmware", "14"}},
        {"5170", {"--type", "5170", "--mode", "1"}},   // type 2 runs in firmware-upgrade mode
        {"5150", {"--type", "5150"}},
    };
    const std::vector<std::uint8_t> image = MakeImage();
    Figures figures;
    for (const Family& family : families) {
        ScratchDir scratch;
        const std::string received = scratch.Path() + "/image.out";
        std::vector<std::string> args = {"--baud", "256000", "--steady", "--image-out", received};
        args.insert(args.end(), family.simArgs.begin(), family.simArgs.end());
        SimProcess sim(programs.sim, args);
        if (sim.Path().empty()) throw std::runtime_error("hvx5170-sim did not start");
        std::unique_ptr<Ser2netProgram> server;
        std::wstring port(sim.Path().begin(), sim.Path().end());
        if (route != BenchRoute::Direct) {
            server = std::make_unique<Ser2netProgram>(scratch.Path(), sim.Path());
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
        if (ReadFile(received) != image)
            throw std::runtime_error(std::string("the ") + family.name + " simulator received another image");

        const std::string key = RouteKey(route, "upload.") + family.name;
        figures[key + ".time"] = seconds;
        figures[key + ".bound"] = count.BoundSeconds();
        figures[key + ".ratio"] = seconds / count.BoundSeconds();
    }
    return figures;
}

Figures MeasurePacedExchanges(const BenchPrograms& programs, int exchanges) {
    ScratchDir scratch;
    const std::string log = scratch.Path() + "/sim.log";
    std::optional<SimProcess> sim(std::in_place, programs.sim, PacedSimLogging(log));
    if (sim->Path().empty()) throw std::runtime_error("hvx5170-sim did not start");
    Hvx5170UtilAppCore core;
    if (core.OpenComPort(std::wstring(sim->Path().begin(), sim->Path().end())) != 0)
        throw std::runtime_error("cannot open " + sim->Path());
    LineCount count;
    RegisterCountingTransport(&core, &count);
    std::uint32_t value = 0;
    HvxGetSetting(0x01, 5, &value);   // the simulator's first answer may come late
    count = LineCount{};
    const auto started = BenchClock::now();
    for (int i = 0; i < exchanges; ++i) {
        if (HvxGetSetting(0x01, 5, &value) != HVX_OK) throw std::runtime_error("paced read failed");
    }
    const double seconds = std::chrono::duration<double>(BenchClock::now() - started).count();
    core.CloseComPort();
    sim.reset();   // its log complete
    // The same reads, the first one too, from the least client: timed from
    // the end of the first, as the tool's are.
    const ReferenceRun reference = RunReference(programs.sim, programs.reference, ExchangesInSimLog(log));
    const double referenceMs = ReferenceSpanMs(reference, 0);
    const double toolMs = seconds / exchanges * 1e3;
    const double wireMs = count.BoundSeconds() / exchanges * 1e3;
    return {
        {"exchange.time", toolMs},
        {"exchange.wire", wireMs},
        {"exchange.ratio", toolMs / wireMs},
        {"exchange.reference", referenceMs},
        {"exchange.simline", referenceMs / wireMs},
        {"exchange.tool", toolMs / referenceMs},
    };
}
