// One reading of one module, as the exporter takes it at a scrape: the port
// opened, the module's properties read when it is new or back, the values of
// the status and statistics panels read in the panels' order, the port closed
// again. Values are the panels' own: a value a panel shows as "-" or "N/A"
// gives no sample.
//
//   ModuleLine line(L"/dev/ttyUSB0");        // one per module, one thread each
//   const ModuleReading reading = line.Read();
//   reading.up, reading.portBusy, reading.failure, reading.samples
//
// The engine keeps its state per thread, so lines on different threads read
// in parallel; one line is read by one thread at a time.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "protocol/hvx_handler.h"
#include "session/hvx_app_core.h"
#include "tools/exporter/exporter_words.h"

struct Label {
    std::string name;
    std::string value;
};

struct Sample {
    Metric metric;
    std::vector<Label> labels;   // besides port
    double value = 0;
};

struct ModuleReading {
    bool up = false;                      // every read succeeded
    bool portBusy = false;                // another program held the port
    std::optional<HvxResult> failure;     // the code that ended a failed reading
    std::vector<Sample> samples;          // the module's series; none unless up
};

class ModuleLine {
public:
    explicit ModuleLine(std::wstring portText);

    const std::wstring& PortText() const { return m_portText; }

    // Blocks for the reading: at most the time-outs of the reads it makes.
    ModuleReading Read();
    // From any thread: a reading under way ends before its next request.
    void Stop() { m_stopping = true; }

private:
    class App : public Hvx5170UtilAppCore {
    public:
        explicit App(const std::atomic<bool>& stopping) : m_stopping(stopping) {}
        bool SendAllowed() override { return !m_stopping; }

    private:
        const std::atomic<bool>& m_stopping;
    };

    // The reads of an open port; the failing code, or none.
    std::optional<HvxResult> ReadProperties();
    std::optional<HvxResult> ReadValues(std::vector<Sample>& samples);

    std::wstring m_portText;
    std::atomic<bool> m_stopping{false};
    App m_app{m_stopping};
    std::optional<Sample> m_info;   // read once per connection
};
