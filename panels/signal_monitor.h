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
#include "session/hvx_app_core.h"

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

// Keeps a monitor's port: sees that the line has gone (an adapter pulled, the
// far end of a pseudo-terminal gone, the terminal server's connection
// closed), closes the dead port once, and reopens it until the module
// answers again. Attempts that keep failing come less and less often, so
// that an unplugged adapter costs neither a flood of failed requests nor a
// busy loop, and a device that another client of a terminal server holds is
// not fought over. Times are any monotonic milliseconds.
//
// When the terminal server says another client took the device from us, the
// keeper makes no attempt by itself: the taker may be upgrading the module,
// and taking the device back would cut that off. It waits for the user.
//
//   LineKeeper keeper(app, portText);
//   after a reading:  if (keeper.AfterReading(result, now)) say kLineLostText;
//   while Lost():     if WaitsForUser(), say so; at the user's word Resume(now);
//                     at NextAttemptMs(), if (keeper.TryReopen(now)) say kLineBackText;
//   WaitMs() is the wait before the next attempt, for the note; Forget() when
//   the port was opened again by other means (the user chose it anew).
class LineKeeper {
public:
    // The first attempt comes kRetryMs after the loss; each failed one doubles
    // the wait, up to kMaxRetryMs. While the terminal server says another
    // client holds or took the device, every wait is kHeldRetryMs: an
    // attempt would take the device away from that client (ser2net's
    // kickolduser) or be refused.
    static constexpr std::uint32_t kRetryMs = 500;
    static constexpr std::uint32_t kMaxRetryMs = 8000;
    static constexpr std::uint32_t kHeldRetryMs = 30000;
    // Opens the port again; true when it is open. The default opens portText
    // as the port box does (app.OpenComPort).
    using Reopen = std::function<bool()>;

    LineKeeper(Hvx5170UtilAppCore& app, std::wstring portText, Reopen reopen = {});

    // After each reading (or any failed transaction): true once, when the
    // line has just been found gone; the port is then closed.
    bool AfterReading(HvxResult result, std::uint64_t nowMs);
    bool Lost() const { return m_lost; }
    // Lost because another client took the device: no attempt comes until
    // Resume() (NextAttemptMs() is then never reached).
    bool WaitsForUser() const { return m_lost && m_waitsForUser; }
    // The user asks for the line back: the next attempt is due at nowMs.
    void Resume(std::uint64_t nowMs);
    // While lost: the time of the next attempt, and the wait that led to it.
    std::uint64_t NextAttemptMs() const { return m_nextAttemptMs; }
    std::uint32_t WaitMs() const { return m_waitMs; }
    // One attempt: the port opened again and the module answering (its type
    // read); true when the line is back. A failed attempt leaves the port
    // closed and schedules the next one.
    bool TryReopen(std::uint64_t nowMs);
    // What the terminal server said at the loss or the last failed attempt
    // (LineFaultText() puts it in words); None on a local line.
    LineFault Fault() const { return m_fault; }
    // The port is open again by other means: no longer lost.
    void Forget();

private:
    void Schedule(std::uint64_t nowMs, std::uint32_t waitMs);

    Hvx5170UtilAppCore& m_app;
    std::wstring m_portText;
    Reopen m_reopen;
    bool m_lost = false;
    bool m_waitsForUser = false;
    std::uint64_t m_nextAttemptMs = 0;
    std::uint32_t m_waitMs = 0;
    LineFault m_fault = LineFault::None;
};
