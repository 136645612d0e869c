// A module's own thread and its pace: readings on demand, at most one per
// minimum interval, shared by every scrape that asks in the meantime.
//
//   ModuleWatch watch(L"/dev/ttyUSB0", "/dev/ttyUSB0", 1000ms);
//   watch.Want([](const ModuleSnapshot& s) { ... });   // any thread
//
// Want calls back at once with the last reading when it began less than the
// interval ago, else when the reading under way, or a new one, ends (then on
// the module's thread). Every module has its own thread and engine state, so
// modules are read in parallel and a silent one delays no other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/exporter/module_reading.h"

struct ModuleSnapshot {
    std::string port;                                // the label: the name as given
    ModuleReading reading;                           // the last one
    std::map<HvxResult, std::uint64_t> errors;       // failed readings by code, since the start
    std::optional<double> lastSuccessSeconds;        // since the epoch
    std::uint64_t readings = 0;                      // taken since the start
};

class ModuleWatch {
public:
    using Done = std::function<void(const ModuleSnapshot&)>;

    ModuleWatch(std::wstring portText, std::string portLabel, std::chrono::milliseconds minInterval);
    // Ends a reading under way before its next request, answers whoever still
    // waits with the last snapshot, and joins the thread.
    ~ModuleWatch();
    ModuleWatch(const ModuleWatch&) = delete;
    ModuleWatch& operator=(const ModuleWatch&) = delete;

    void Want(Done done);

private:
    void Run();

    ModuleLine m_line;
    const std::chrono::milliseconds m_minInterval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_reading = false;                          // asked for or under way
    std::optional<std::chrono::steady_clock::time_point> m_lastStart;
    std::vector<Done> m_waiting;
    ModuleSnapshot m_snapshot;
    std::thread m_thread;                            // last: starts when the rest is ready
};
