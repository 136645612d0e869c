// The alignment tone: a sine whose pitch rises with SNR, so that the engineer
// on the dish can listen instead of look. Played through ALSA by a thread of
// its own while it is on; silent while there is no SNR to go by.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>

class AlignmentTone {
public:
    // device: an ALSA playback device name. Opening it once tells whether the
    // tone can be offered at all.
    explicit AlignmentTone(std::string device = "default");
    ~AlignmentTone();
    AlignmentTone(const AlignmentTone&) = delete;
    AlignmentTone& operator=(const AlignmentTone&) = delete;

    bool Available() const { return m_unavailable.empty(); }
    // Why there is no tone ("no sound device: ..."); empty when there is one.
    const std::string& Unavailable() const { return m_unavailable; }

    void SetOn(bool on);
    bool IsOn() const { return m_thread.joinable(); }
    // The SNR in dB to sound; none for silence (no reading, no value).
    void SetSnr(std::optional<double> snrDb);

    // The pitch for an SNR: 200 Hz at 0 dB and below, rising by a musical
    // fifth every 2.5 dB (a steady pitch change per dB is what the ear can
    // follow), up to 2000 Hz.
    static double PitchFor(double snrDb);

private:
    void Play();

    std::string m_device;
    std::string m_unavailable;
    std::atomic<double> m_pitch{0};   // 0: silence
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
