// The live signal monitor without Qt: what hvx5170ctl monitor and the dialog's
// signal monitor window share.
//
// How a front end uses it, once per reading (the busy flag is the caller's, as
// for every panel flow: take it before Read(), give it back after):
//
//   const SignalReadingSet set{SignalItem::Lock, SignalItem::Snr, ...};  // only what it shows
//   SignalPeaks peaks;           // Reset() on the user's request
//   ReadingRate rate;
//   LineKeeper keeper(app, portText);
//
//   if (keeper.Lost()) {                       // the line has gone
//       if (nowMs >= keeper.NextAttemptMs() && keeper.TryReopen(nowMs))
//           say kLineBackText;                  // and read again at once
//       return;                                 // else wait, no reading
//   }
//   const SignalReading reading = set.Read();  // engine calls, in a fixed order
//   if (keeper.AfterReading(reading.result, nowMs)) say kLineLostText;
//   peaks.Take(reading);
//   rate.Add(nowMs);
//   show reading.Locked(), reading[SignalItem::Snr].text ("12.30dB", "-", "N/A"),
//        BarFraction(item, *reading[item].figure) and peaks.Peak(item),
//        rate.PerSecond(); a failed read leaves its item and the later ones
//        unread, and reading.result names the code.
//
// Texts are those of the statistics and status panels (display/); figures are
// the same values as numbers, for bars, plots and CSV.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "protocol/hvx_handler.h"
#include "serial/hvx_app_core.h"

// What a monitor can show, in the order a reading reads them.
enum class SignalItem : std::size_t {
    Lock,          // 0x91/1
    Modulation,    // 0x91/4
    CodeRate,      // 0x91/5
    PowerLevel,    // 0x92/1, dBmV
    Snr,           // 0x92/2, dB
    Mer,           // 0x92/3, dB
    EsN0,          // 0x92/4, dB
    EbN0,          // 0x92/5, dB
    LinkMargin,    // 0x92/6, dB
    BerPreLdpc,    // 0x92/10, a ratio
    BerPostLdpc,   // 0x92/11, a ratio
    BerPostBch,    // 0x92/12, a ratio
};
inline constexpr std::size_t kSignalItemCount = 12;

// The item's short name ("Power level", "SNR", "Link margin", "BER post-LDPC").
const wchar_t* SignalItemName(SignalItem item);
// The unit of its figure: L"dBmV", L"dB", or L"" for a ratio, a code or lock.
const wchar_t* SignalItemUnit(SignalItem item);
// True for the six levels in dB or dBmV: they have bars and peaks.
bool IsSignalLevel(SignalItem item);

struct SignalValue {
    bool read = false;              // this reading read it
    std::uint64_t raw = 0;          // as the module sent it
    std::wstring text;              // as the panels show it: "-35.20dBmV", "N/A", "TRUE"
    std::optional<double> figure;   // dB, dBmV or the ratio; none for a marker, a code, lock
};

// One value as the panels show it.
SignalValue ShowSignalValue(SignalItem item, std::uint64_t raw);

struct SignalReading {
    std::array<SignalValue, kSignalItemCount> values{};
    HvxResult result = HVX_OK;      // the first failed read; later items are not read

    const SignalValue& operator[](SignalItem item) const {
        return values[static_cast<std::size_t>(item)];
    }
    // Lock was read and the module reported it (1).
    bool Locked() const;
};

class SignalReadingSet {
public:
    SignalReadingSet(std::initializer_list<SignalItem> items);

    bool Has(SignalItem item) const { return m_items[static_cast<std::size_t>(item)]; }
    // Reads the set's items through the engine, in SignalItem order, and stops
    // at the first failure.
    SignalReading Read() const;

private:
    std::array<bool, kSignalItemCount> m_items{};
};

// Where a level stands on its bar, 0 to 1 (clamped); the scales are fixed
// so that the bars of both front ends read the same.
double BarFraction(SignalItem item, double figure);

// The highest figure of each level since the start or the last Reset().
class SignalPeaks {
public:
    void Take(const SignalReading& reading);
    std::optional<double> Peak(SignalItem item) const;
    void Reset();

private:
    std::array<std::optional<double>, kSignalItemCount> m_peaks{};
};

// Readings per second over the last few seconds.
class ReadingRate {
public:
    void Add(std::uint64_t nowMs);
    // 0 until two readings have been taken.
    double PerSecond() const;

private:
    std::deque<std::uint64_t> m_times;
};

// The notes a front end gives when the line goes and comes back.
inline constexpr const wchar_t* kLineLostText = L"line lost";
inline constexpr const wchar_t* kLineBackText = L"line back";

// Keeps a monitor's port: sees that the line has hung up (an adapter pulled,
// the far end of a pseudo-terminal gone), closes the dead port once, and
// reopens it at a bounded pace until it is back. Times are any monotonic
// milliseconds.
class LineKeeper {
public:
    static constexpr std::uint32_t kRetryMs = 500;
    // Reopens the port; true when it is open again. The default opens
    // portText as the port box does (app.OpenComPort).
    using Reopen = std::function<bool()>;

    LineKeeper(Hvx5170UtilAppCore& app, std::wstring portText, Reopen reopen = {});

    // After each reading (or any failed transaction): true once, when the
    // line has just been found gone; the port is then closed.
    bool AfterReading(HvxResult result, std::uint64_t nowMs);
    bool Lost() const { return m_lost; }
    // While lost: the time of the next reopening attempt.
    std::uint64_t NextAttemptMs() const { return m_nextAttemptMs; }
    // One attempt; true when the line is back. A failed attempt schedules the
    // next one kRetryMs later.
    bool TryReopen(std::uint64_t nowMs);

private:
    Hvx5170UtilAppCore& m_app;
    std::wstring m_portText;
    Reopen m_reopen;
    bool m_lost = false;
    std::uint64_t m_nextAttemptMs = 0;
};
