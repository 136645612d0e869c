#include "app/alignment_tone.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <numbers>

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 100000;   // short enough to follow the dish
constexpr std::size_t kChunk = kRate / 50;   // 20 ms per write
constexpr double kVolume = 0.25 * 32767;

// ALSA reports its own failures on stderr; the window says why there is no
// tone instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* OpenPlayback(const std::string& device, int& error)
{
    snd_lib_error_set_handler(&QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    error = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0)
        return nullptr;
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyUs);
    if (error < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

}  // namespace

AlignmentTone::AlignmentTone(std::string device) : m_device(std::move(device))
{
    int error = 0;
    if (snd_pcm_t* pcm = OpenPlayback(m_device, error))
        snd_pcm_close(pcm);
    else
        m_unavailable = std::string("no sound device: ") + snd_strerror(error);
}

AlignmentTone::~AlignmentTone() { SetOn(false); }

double AlignmentTone::PitchFor(double snrDb)
{
    const double pitch = 200.0 * std::pow(1.5, std::max(snrDb, 0.0) / 2.5);
    return std::min(pitch, 2000.0);
}

void AlignmentTone::SetSnr(std::optional<double> snrDb)
{
    m_pitch = snrDb ? PitchFor(*snrDb) : 0.0;
}

void AlignmentTone::SetOn(bool on)
{
    if (on == IsOn() || (on && !Available()))
        return;
    if (on) {
        m_stop = false;
        m_thread = std::thread(&AlignmentTone::Play, this);
    } else {
        m_stop = true;
        m_thread.join();
    }
}

void AlignmentTone::Play()
{
    int error = 0;
    snd_pcm_t* pcm = OpenPlayback(m_device, error);
    if (pcm == nullptr)
        return;
    std::array<std::int16_t, kChunk> samples{};
    double phase = 0;
    while (!m_stop) {
        // The phase runs on across chunks and pitch changes: no clicks.
        const double step = 2 * std::numbers::pi * m_pitch.load() / kRate;
        const double volume = step > 0 ? kVolume : 0;
        for (std::int16_t& sample : samples) {
            sample = static_cast<std::int16_t>(volume * std::sin(phase));
            phase = std::fmod(phase + step, 2 * std::numbers::pi);
        }
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data(), samples.size());
        if (written < 0 && snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
            break;
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
}
