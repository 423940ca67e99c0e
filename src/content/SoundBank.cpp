#include "content/SoundBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace pillars {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// -6 dBFS: room for a few sounds at once before the mixer has to bend them.
constexpr float kPeak = 0.5012f;

// Our own small generator, so a clip is the same on every machine and run.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 1u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// Chamberlin's state-variable filter, used for its band-pass output.
class BandPass {
public:
    BandPass(float rate, float damping) : rate_(rate), damping_(damping) {}
    float step(float in, float centre) {
        float f = 2.0f * std::sin(std::numbers::pi_v<float> * std::min(centre, rate_ / 7.0f) / rate_);
        low_ += f * band_;
        float high = in - low_ - damping_ * band_;
        band_ += f * high;
        return band_;
    }

private:
    float rate_;
    float damping_;
    float low_ = 0.0f;
    float band_ = 0.0f;
};

class LowPass {
public:
    LowPass(float rate, float cutoff) : a_(1.0f - std::exp(-kTwoPi * cutoff / rate)) {}
    float step(float in) { return state_ += a_ * (in - state_); }

private:
    float a_;
    float state_ = 0.0f;
};

// The same filter twice in a row: a steeper slope than one alone.
template <typename Filter>
class Twice {
public:
    Twice(float rate, float setting) : first_(rate, setting), second_(rate, setting) {}
    template <typename... Tuning>
    float step(float in, Tuning... tuning) {
        return second_.step(first_.step(in, tuning...), tuning...);
    }

private:
    Filter first_;
    Filter second_;
};

std::vector<float> blank(int rate, float seconds) {
    std::vector<float> clip(static_cast<std::size_t>(std::lround(seconds * static_cast<float>(rate))), 0.0f);
    return clip;
}

float timeOf(std::size_t i, int rate) { return static_cast<float>(i) / static_cast<float>(rate); }

// Sets every sample to `sample(u, t)`: u runs from 0 to just under 1 across
// the clip, t is the time in seconds.
template <typename Sample>
void fillSamples(std::vector<float>& clip, int rate, Sample sample) {
    const auto frames = static_cast<float>(clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i) {
        clip[i] = sample(static_cast<float>(i) / frames, timeOf(i, rate));
    }
}

// Raised-cosine fades at both ends: the first and last samples are exactly 0,
// so no clip starts or stops with a step.
void fadeEdges(std::vector<float>& clip, int rate, float attack, float release) {
    auto ramp = [&](float seconds, auto&& at) {
        auto n = std::min(clip.size(),
                          static_cast<std::size_t>(std::max(2.0f, seconds * static_cast<float>(rate))));
        for (std::size_t i = 0; i < n; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(n - 1);
            at(i) *= 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * u);
        }
    };
    ramp(attack, [&](std::size_t i) -> float& { return clip[i]; });
    ramp(release, [&](std::size_t i) -> float& { return clip[clip.size() - 1 - i]; });
}

void normalise(std::vector<float>& clip) {
    float peak = 0.0f;
    for (float s : clip) {
        peak = std::max(peak, std::fabs(s));
    }
    if (peak > 0.0f) {
        for (float& s : clip) {
            s *= kPeak / peak;
        }
    }
}

// A one-shot's last touch: faded at both ends, then brought to the common peak.
std::vector<float> finished(std::vector<float> clip, int rate, float attack, float release) {
    fadeEdges(clip, rate, attack, release);
    normalise(clip);
    return clip;
}

// A soft reedy tone under a ratchet of small creaks that climb in pitch, half
// a second long. Every part repeats a whole number of times in the clip and
// every creak ends inside it, so the last sample runs into the first.
std::vector<float> stickGrow(int rate) {
    std::vector<float> clip = blank(rate, 0.5f);
    constexpr float kToneCycles = 110.0f;   // 220 Hz
    constexpr float kVibratoCycles = 3.0f;  // 6 Hz
    constexpr float kVibratoDepth = 0.35f;  // radians: about 1 % of pitch
    fillSamples(clip, rate, [&](float u, float) {
        float vibrato = kVibratoDepth * std::sin(kTwoPi * kVibratoCycles * u);
        float phase = kTwoPi * kToneCycles * u;
        return 0.30f * std::sin(phase + vibrato) + 0.10f * std::sin(2.0f * (phase + vibrato)) +
               0.04f * std::sin(3.0f * (phase + vibrato));
    });

    constexpr int kCreaks = 8;
    Noise noise(0x5717c4u);
    LowPass grit(static_cast<float>(rate), 2500.0f);
    const std::size_t slot = clip.size() / kCreaks;
    const auto creakLength = static_cast<std::size_t>(0.024f * static_cast<float>(rate));
    for (int c = 0; c < kCreaks; ++c) {
        float pitch = 900.0f * std::pow(1.75f, static_cast<float>(c) / (kCreaks - 1));
        std::size_t start = static_cast<std::size_t>(c) * slot + slot / 8;
        for (std::size_t k = 0; k < creakLength && start + k < clip.size(); ++k) {
            float t = timeOf(k, rate);
            float attack = std::min(1.0f, t / 0.001f);
            float tail = 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(k) /
                                                static_cast<float>(creakLength));
            float grain = std::sin(kTwoPi * pitch * t) * (0.7f + 0.9f * grit.step(noise.next()));
            clip[start + k] += 0.55f * grain * attack * std::exp(-t / 0.006f) * tail;
        }
    }
    normalise(clip);
    return clip;
}

// A wooden thud: a low sine that drops in pitch, a knock of two short
// resonances and a puff of dull noise.
std::vector<float> stickLand(int rate) {
    std::vector<float> clip = blank(rate, 0.15f);
    Noise noise(0x1a2du);
    LowPass dull(static_cast<float>(rate), 1800.0f);
    float phase = 0.0f;
    fillSamples(clip, rate, [&](float, float t) {
        float pitch = 65.0f + 85.0f * std::exp(-t / 0.025f);
        phase += kTwoPi * pitch / static_cast<float>(rate);
        float body = std::sin(phase) * std::exp(-t / 0.035f);
        float knock = 0.35f * std::sin(kTwoPi * 420.0f * t) * std::exp(-t / 0.012f) +
                      0.15f * std::sin(kTwoPi * 1150.0f * t) * std::exp(-t / 0.005f);
        float puff = 0.6f * dull.step(noise.next()) * std::exp(-t / 0.010f);
        return body + knock + puff;
    });
    return finished(std::move(clip), rate, 0.0015f, 0.02f);
}

// A soft square-ish voice: odd harmonics, kept low so it stays round.
float blip(float phase) {
    return std::sin(phase) + 0.22f * std::sin(3.0f * phase) + 0.06f * std::sin(5.0f * phase);
}

// Two rising notes, G5 then C6.
std::vector<float> reached(int rate) {
    std::vector<float> clip = blank(rate, 0.24f);
    struct Note {
        float start, length, pitch, decay;
    };
    constexpr Note kNotes[] = {{0.0f, 0.085f, 783.99f, 0.05f}, {0.075f, 0.165f, 1046.5f, 0.06f}};
    for (const Note& note : kNotes) {
        for (std::size_t i = 0; i < clip.size(); ++i) {
            float t = timeOf(i, rate) - note.start;
            if (t < 0.0f || t >= note.length) {
                continue;
            }
            float attack = std::min(1.0f, t / 0.003f);
            float release = std::min(1.0f, (note.length - t) / 0.012f);
            clip[i] += blip(kTwoPi * note.pitch * t) * attack * release * std::exp(-t / note.decay);
        }
    }
    return finished(std::move(clip), rate, 0.002f, 0.01f);
}

// A whoosh: noise through two band-passes in a row (one alone lets too much
// hiss by) whose centre swings up and back down, swelling and fading with it.
std::vector<float> flip(int rate) {
    std::vector<float> clip = blank(rate, 0.28f);
    Noise noise(0xf11bu);
    Twice<BandPass> band(static_cast<float>(rate), 0.8f);
    fillSamples(clip, rate, [&](float u, float) {
        float swing = std::sin(std::numbers::pi_v<float> * std::pow(u, 0.7f));
        float centre = 450.0f * std::pow(3200.0f / 450.0f, swing);
        float swell = std::pow(std::sin(std::numbers::pi_v<float> * u), 1.5f);
        return band.step(noise.next(), centre) * swell;
    });
    return finished(std::move(clip), rate, 0.004f, 0.02f);
}

// A bell: a few partials, the upper ones slightly off the harmonic series and
// dying faster, which is what makes it ring rather than beep.
float bell(float t, float pitch) {
    struct Partial {
        float ratio, level, decay;
    };
    constexpr Partial kPartials[] = {
        {1.0f, 1.0f, 0.22f}, {2.0f, 0.35f, 0.14f}, {3.01f, 0.15f, 0.08f}, {5.43f, 0.06f, 0.04f}};
    float out = 0.0f;
    for (const Partial& p : kPartials) {
        out += p.level * std::sin(kTwoPi * pitch * p.ratio * t) * std::exp(-t / p.decay);
    }
    return out;
}

// A C major arpeggio up to the octave on bells.
std::vector<float> perfect(int rate) {
    std::vector<float> clip = blank(rate, 0.6f);
    constexpr float kPitches[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
    constexpr float kGap = 0.07f;
    for (int n = 0; n < 4; ++n) {
        float start = kGap * static_cast<float>(n);
        float level = n == 3 ? 1.0f : 0.8f;
        for (std::size_t i = 0; i < clip.size(); ++i) {
            float t = timeOf(i, rate) - start;
            if (t >= 0.0f) {
                clip[i] += level * std::min(1.0f, t / 0.004f) * bell(t, kPitches[n]);
            }
        }
    }
    return finished(std::move(clip), rate, 0.002f, 0.08f);
}

// A slide whistle going down: a near-pure tone gliding from high to low with
// a little vibrato and breath.
std::vector<float> fall(int rate) {
    std::vector<float> clip = blank(rate, 0.8f);
    Noise noise(0xfa11u);
    Twice<LowPass> breath(static_cast<float>(rate), 1800.0f);
    float phase = 0.0f;
    fillSamples(clip, rate, [&](float u, float t) {
        // Eased so the slide starts slowly and speeds up, as a falling body does.
        float pitch = 1500.0f * std::pow(340.0f / 1500.0f, std::pow(u, 1.3f));
        pitch *= 1.0f + 0.015f * std::sin(kTwoPi * 6.5f * t);
        phase += kTwoPi * pitch / static_cast<float>(rate);
        float level = 1.0f - 0.25f * u;
        return level * (std::sin(phase) + 0.08f * std::sin(2.0f * phase) + 0.5f * breath.step(noise.next()));
    });
    return finished(std::move(clip), rate, 0.025f, 0.12f);
}

// A tiny tick: a very short high ping with a grain of noise on its front.
std::vector<float> click(int rate) {
    std::vector<float> clip = blank(rate, 0.02f);
    Noise noise(0xc11cu);
    fillSamples(clip, rate, [&](float, float t) {
        return std::sin(kTwoPi * 1800.0f * t) * std::exp(-t / 0.0025f) +
               0.3f * noise.next() * std::exp(-t / 0.0008f);
    });
    return finished(std::move(clip), rate, 0.0003f, 0.004f);
}

// --- the menu's music ---------------------------------------------------
//
// Four bars at 120 beats a minute over C, A minor, F and G: a soft bass on
// the first and third beats, a slow pad holding each chord, and a plucked
// arpeggio in eighths above it. Notes are laid into the loop in a circle:
// one still sounding at its end goes on at its start, so the loop has no
// seam however it is cut, and every note rises from silence and dies back
// to it.

// Under the effects: about 12 dB below their peak.
constexpr float kMusicPeak = 0.126f;
constexpr float kBeat = 0.5f;
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 4;

struct Partial {
    float ratio, level;
};

struct Note {
    float start, length;  // seconds
    float pitch, level;
    float attack, decay, release;  // seconds; decay is the fall's time constant
};

float pitchOf(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

void addNote(std::vector<float>& loop, int rate, const Note& note, std::initializer_list<Partial> partials) {
    const auto r = static_cast<double>(rate);
    const auto first = static_cast<std::size_t>(std::lround(note.start * rate));
    const auto frames = static_cast<std::size_t>(std::lround(note.length * rate));
    const auto attackFrames = std::max<std::size_t>(1, static_cast<std::size_t>(note.attack * rate));
    const auto releaseFrames =
        std::min(frames, std::max<std::size_t>(2, static_cast<std::size_t>(note.release * rate)));
    const double fall = std::exp(-1.0 / (note.decay * r));
    // Each partial by the recurrence of a sine, y[n+1] = 2 cos(w) y[n] - y[n-1]:
    // no call of sin per sample, for a start that makes eight seconds of this.
    struct Oscillator {
        double k, previous, current, level;
    };
    std::vector<Oscillator> oscillators;
    for (const Partial& p : partials) {
        double w = 2.0 * std::numbers::pi * note.pitch * p.ratio / r;
        if (w < std::numbers::pi) {
            oscillators.push_back({2.0 * std::cos(w), -std::sin(w), 0.0, p.level});
        }
    }
    double decay = 1.0;
    for (std::size_t i = 0; i < frames; ++i) {
        double wave = 0.0;
        for (Oscillator& o : oscillators) {
            wave += o.level * o.current;
            double next = o.k * o.current - o.previous;
            o.previous = o.current;
            o.current = next;
        }
        double envelope = decay;
        decay *= fall;
        if (i < attackFrames) {
            envelope *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) /
                                             static_cast<double>(attackFrames));
        }
        if (i + releaseFrames >= frames) {
            double left = static_cast<double>(frames - 1 - i) / static_cast<double>(releaseFrames - 1);
            envelope *= 0.5 - 0.5 * std::cos(std::numbers::pi * left);
        }
        loop[(first + i) % loop.size()] += static_cast<float>(note.level * envelope * wave);
    }
}

std::vector<float> menuMusic(int rate) {
    const float bar = kBeat * kBeatsPerBar;
    std::vector<float> loop = blank(rate, bar * kBars);
    struct Chord {
        int bass;
        std::array<int, 3> pad;  // voiced close, each chord near the last
    };
    constexpr Chord kChords[kBars] = {
        {48, {60, 64, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}, {43, {59, 62, 67}}};
    // Which of the chord's tones (3: the lowest an octave up) each eighth plays.
    constexpr std::array<int, 8> kArpeggio{0, 1, 2, 3, 2, 1, 2, 1};
    constexpr std::array<int, 8> kLastArpeggio{0, 1, 2, 3, 2, 3, 1, 2};
    for (int b = 0; b < kBars; ++b) {
        const Chord& chord = kChords[b];
        const float at = bar * static_cast<float>(b);
        for (int half = 0; half < 2; ++half) {
            addNote(loop, rate,
                    {at + 2.0f * kBeat * static_cast<float>(half), 1.9f * kBeat, pitchOf(chord.bass),
                     half == 0 ? 0.9f : 0.7f, 0.012f, 0.45f, 0.08f},
                    {{1.0f, 1.0f}, {2.0f, 0.35f}, {3.0f, 0.08f}});
        }
        for (int tone : chord.pad) {
            // Two voices a little apart in pitch, for a slow shimmer.
            for (float detune : {0.9985f, 1.0015f}) {
                addNote(loop, rate, {at, bar + 0.3f, pitchOf(tone) * detune, 0.11f, 0.35f, 4.0f, 0.4f},
                        {{1.0f, 1.0f}, {2.0f, 0.18f}});
            }
        }
        const auto& pattern = b + 1 == kBars ? kLastArpeggio : kArpeggio;
        for (std::size_t e = 0; e < pattern.size(); ++e) {
            int index = pattern[e];
            int tone = index == 3 ? chord.pad[0] + 12 : chord.pad[static_cast<std::size_t>(index)];
            addNote(loop, rate,
                    {at + 0.5f * kBeat * static_cast<float>(e), 0.45f, pitchOf(tone + 12),
                     e % 2 == 0 ? 0.32f : 0.24f, 0.004f, 0.14f, 0.05f},
                    {{1.0f, 1.0f}, {2.0f, 0.25f}, {3.0f, 0.06f}});
        }
    }
    float peak = 0.0f;
    for (float s : loop) {
        peak = std::max(peak, std::fabs(s));
    }
    for (float& s : loop) {
        s *= kMusicPeak / peak;
    }
    return loop;
}

}  // namespace

std::vector<GameSound> synthesizeGameSounds(int sampleRate) {
    std::vector<GameSound> sounds;
    sounds.push_back({"stick-grow", stickGrow(sampleRate), true});
    sounds.push_back({"stick-land", stickLand(sampleRate)});
    sounds.push_back({"reached", reached(sampleRate)});
    sounds.push_back({"flip", flip(sampleRate)});
    sounds.push_back({"perfect", perfect(sampleRate)});
    sounds.push_back({"fall", fall(sampleRate)});
    sounds.push_back({kButtonSound, click(sampleRate)});
    sounds.push_back({"menu-music", menuMusic(sampleRate), true});
    return sounds;
}

void registerGameSounds(SampledAudioOutput& output) {
    const int rate = output.sampleRate();
    for (GameSound& sound : synthesizeGameSounds(rate)) {
        output.addClip(std::move(sound.name), std::move(sound.samples), rate);
    }
}

}  // namespace pillars
