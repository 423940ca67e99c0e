/*
 * Carries play requests from the game's threads to the sound card's thread and sums the playing
 * clips into its buffers. A request looks up its clip under gameMutex_, becomes a Command and goes
 * through post() into the ring queue; a loop request that finds no room waits in pending_. mix()
 * sets the gain target, turns the waiting commands into voices, adds the busy voices up in a mono
 * scratch chunk, soft-clips the sum and copies it to every channel. The master volume and the
 * listening switch bypass the queue as atomics.
 */
#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace pillars {
namespace {

float clampVolume(float volume) {
    // Written so that a NaN lands on 0.
    return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

// Straight below the knee, so a mix at normal levels is untouched; above it
// a tanh curve that meets the line with the same slope and flattens out at 1.
float softClip(float x) {
    constexpr float kKnee = 0.75f;
    float magnitude = std::fabs(x);
    if (magnitude <= kKnee) {
        return x;
    }
    float over = (magnitude - kKnee) / (1.0f - kKnee);
    // With x = 1.0, over is 1 and the result is 0.75 + 0.25 * 0.76, about 0.94; copysign gives
    // negative input the mirrored curve.
    return std::copysign(kKnee + (1.0f - kKnee) * std::tanh(over), x);
}

// Linear interpolation between neighbouring samples. Four samples at 24000 become eight at 48000
// with a step of 0.5: output 3 reads position 1.5, halfway between samples 1 and 2, and output 7
// reads 3.5, where next is held at the last sample.
std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate) {
    if (fromRate == toRate || in.size() < 2) {
        return in;
    }
    auto frames = static_cast<std::size_t>(
        std::llround(static_cast<double>(in.size()) * toRate / static_cast<double>(fromRate)));
    // At least one frame, however short the clip: renderVoice() would never finish a looping clip
    // of length zero.
    std::vector<float> out(std::max<std::size_t>(frames, 1));
    double step = static_cast<double>(fromRate) / toRate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double at = static_cast<double>(i) * step;
        auto index = std::min(static_cast<std::size_t>(at), in.size() - 1);
        std::size_t next = std::min(index + 1, in.size() - 1);
        auto frac = static_cast<float>(at - static_cast<double>(index));
        out[i] = in[index] + (in[next] - in[index]) * frac;
    }
    return out;
}

}  // namespace

// The minimum of 1 keeps the rate, the fade length and the voice count usable as divisors and
// sizes. At 48000 Hz and 0.008 s a fade is 384 frames, each step 1/384. The voice slots are
// allocated here so that mix() need not allocate.
AudioMixer::AudioMixer(MixerConfig config) : config_(config) {
    config_.sampleRate = std::max(config_.sampleRate, 1);
    config_.channels = std::max(config_.channels, 1);
    config_.maxVoices = std::max(config_.maxVoices, 1);
    fadeFrames_ = std::max(
        1, static_cast<int>(std::lround(config_.fadeSeconds * static_cast<float>(config_.sampleRate))));
    fadeStep_ = 1.0f / static_cast<float>(fadeFrames_);
    voices_.resize(static_cast<std::size_t>(config_.maxVoices));
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::addClip(std::string name, std::vector<float> samples, int sampleRate) {
    if (samples.empty() || sampleRate <= 0) {
        log::error("sound: clip \"" + name + "\" has no samples at a usable rate; it is not added");
        return;
    }
    // Done before resampling, as interpolation would spread a single NaN into its neighbours.
    for (float& s : samples) {
        s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
    auto clip = std::make_unique<Clip>();
    clip->samples = resample(samples, sampleRate, config_.sampleRate);
    // Taken only now, so that resampling a long clip does not hold up other callers.
    std::lock_guard lock(gameMutex_);
    // The old clip stays stored: a voice may still be reading it.
    clips_[std::move(name)] = clip.get();
    clipStore_.push_back(std::move(clip));
}

bool AudioMixer::hasClip(std::string_view name) const { return clipFrames(name) > 0; }

std::size_t AudioMixer::clipFrames(std::string_view name) const {
    std::lock_guard lock(gameMutex_);
    auto found = clips_.find(std::string(name));
    return found == clips_.end() ? 0 : found->second->samples.size();
}

// The caller holds gameMutex_, which guards both the clip map and the set of names already
// reported.
const AudioMixer::Clip* AudioMixer::findClip(const std::string& name) {
    auto found = clips_.find(name);
    if (found != clips_.end()) {
        return found->second;
    }
    if (reportedMissing_.insert(name).second) {
        log::line("sound: no clip named \"" + name + "\"; it is not played");
    }
    return nullptr;
}

// Head and tail only count up, and the remainder picks the slot: with head 6 and tail 1030 the
// difference is 1024, so the queue is full. The caller holds gameMutex_, which keeps this to one
// writer at a time.
bool AudioMixer::push(const Command& command) {
    std::size_t tail = queueTail_.load(std::memory_order_relaxed);
    if (tail - queueHead_.load(std::memory_order_acquire) >= kQueueSize) {
        return false;
    }
    queue_[tail % kQueueSize] = command;
    // The release store comes after the slot is written, so a reader that sees the new tail also
    // sees the whole command.
    queueTail_.store(tail + 1, std::memory_order_release);
    return true;
}

// Sends the oldest requests first and stops at the first that finds no room, so the rest keep
// their order. Needs gameMutex_.
void AudioMixer::flushPending() {
    std::size_t sent = 0;
    while (sent < pending_.size() && push(pending_[sent])) {
        ++sent;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (pending_.empty()) {
        pendingWaiting_.store(false, std::memory_order_release);
    }
}

void AudioMixer::post(const Command& command) {
    flushPending();
    if (command.kind == Kind::Play) {
        // A one-shot that cannot be queued would be late anyway. The queue
        // fills only when nothing pulls sound for a while (a stalled device).
        if (!push(command) && !reportedFull_) {
            reportedFull_ = true;
            log::line("sound: the sound card is not keeping up; sounds are dropped");
        }
        return;
    }
    // Behind a waiting loop request, a newer one waits too, to keep their order.
    if (pending_.empty() && push(command)) {
        return;
    }
    // Only the newest request per id matters: a stop cancels a waiting start, and a start fades
    // the old loop by itself. Replacing also keeps the list no longer than the number of loop ids
    // in use.
    auto same =
        std::find_if(pending_.begin(), pending_.end(), [&](const Command& c) { return c.id == command.id; });
    if (same != pending_.end()) {
        pending_.erase(same);
    }
    pending_.push_back(command);
    pendingWaiting_.store(true, std::memory_order_release);
}

void AudioMixer::playOnce(const std::string& clip, float volume) {
    std::lock_guard lock(gameMutex_);
    if (const Clip* found = findClip(clip)) {
        post({Kind::Play, clampVolume(volume), found, 0});
    }
}

void AudioMixer::startLoop(std::uint64_t id, const std::string& clip, float volume) {
    std::lock_guard lock(gameMutex_);
    if (const Clip* found = findClip(clip)) {
        post({Kind::StartLoop, clampVolume(volume), found, id});
    }
}

// Needs no check that the loop exists: a stop for an unknown id finds no voice to fade.
void AudioMixer::stopLoop(std::uint64_t id) {
    std::lock_guard lock(gameMutex_);
    post({Kind::StopLoop, 0.0f, nullptr, id});
}

void AudioMixer::setMasterVolume(float volume) {
    master_.store(clampVolume(volume), std::memory_order_relaxed);
}

// Applies requests in the order they were made. The head moves on only after the commands have
// been applied, since from then on the writer may reuse their slots.
void AudioMixer::drainCommands() {
    auto drainQueue = [this] {
        std::size_t head = queueHead_.load(std::memory_order_relaxed);
        std::size_t tail = queueTail_.load(std::memory_order_acquire);
        for (; head != tail; ++head) {
            apply(queue_[head % kQueueSize]);
        }
        queueHead_.store(head, std::memory_order_release);
    };
    drainQueue();
    if (pendingWaiting_.load(std::memory_order_acquire)) {
        // If a game thread holds the lock, the waiting requests stay for a later mix() rather than
        // making the sound thread wait.
        std::unique_lock lock(gameMutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            // Everything queued is older than what waits; clear() keeps the
            // vector's storage, so nothing is freed here.
            drainQueue();
            for (const Command& command : pending_) {
                apply(command);
            }
            pending_.clear();
            pendingWaiting_.store(false, std::memory_order_release);
        }
    }
}

void AudioMixer::apply(const Command& command) {
    switch (command.kind) {
        case Kind::Play:
            startVoice(command);
            break;
        case Kind::StartLoop:
            // Fading comes first: the new voice carries the same id and would otherwise be faded
            // too.
            fadeLoop(command.id);
            startVoice(command);
            break;
        case Kind::StopLoop:
            fadeLoop(command.id);
            break;
    }
}

void AudioMixer::startVoice(const Command& command) {
    auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip == nullptr; });
    // Loops are dropped here as well as one-shots. A loop that is fading out still holds its slot,
    // so restarting one needs a second slot for a moment.
    if (free == voices_.end()) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    *free = Voice{command.clip, 0,         command.volume, target_, 0, command.kind == Kind::StartLoop,
                  false,        command.id};
}

void AudioMixer::fadeLoop(std::uint64_t id) {
    for (Voice& v : voices_) {
        // The loop test keeps one-shots, which carry id 0, out of reach of a stop for id 0. A
        // voice already fading is skipped because resetting fadeLeft would make it jump back to
        // full level.
        if (v.clip != nullptr && v.loop && v.loopId == id && !v.fading) {
            v.fading = true;
            v.fadeLeft = fadeFrames_;
        }
    }
}

// Adds one voice to the accumulator in runs that end at the chunk's or the clip's end. A looping
// clip of 100 samples fills 256 frames as 100, 100 and 56. Position stays below the clip's length
// between runs, so every run makes progress.
void AudioMixer::renderVoice(Voice& voice, float* accumulator, int frames) {
    const std::vector<float>& samples = voice.clip->samples;
    int done = 0;
    while (done < frames) {
        auto run = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(frames - done), samples.size() - voice.position));
        const float* src = samples.data() + voice.position;
        float* dst = accumulator + done;
        if (voice.fading || voice.gain != target_) {
            for (int i = 0; i < run; ++i) {
                float fade = 1.0f;
                if (voice.fading) {
                    // Counted down before use: from 384 the first frame plays at 383/384, the last
                    // at 1/384, and the frame that reaches 0 frees the slot.
                    if (--voice.fadeLeft <= 0) {
                        voice.clip = nullptr;
                        return;
                    }
                    fade = static_cast<float>(voice.fadeLeft) * fadeStep_;
                }
                // The min and max land exactly on target_, which lets the comparison above end the
                // ramp and return to the cheaper constant-level loop.
                if (voice.gain < target_) {
                    voice.gain = std::min(voice.gain + fadeStep_, target_);
                } else if (voice.gain > target_) {
                    voice.gain = std::max(voice.gain - fadeStep_, target_);
                }
                dst[i] += src[i] * voice.volume * voice.gain * fade;
            }
        } else {
            const float level = voice.volume * voice.gain;
            for (int i = 0; i < run; ++i) {
                dst[i] += src[i] * level;
            }
        }
        done += run;
        voice.position += static_cast<std::size_t>(run);
        if (voice.position >= samples.size()) {
            if (!voice.loop) {
                voice.clip = nullptr;
                return;
            }
            voice.position = 0;
        }
    }
}

void AudioMixer::mix(float* out, int frames) {
    // Read once per call and before the commands are drained, because startVoice() gives new
    // voices this gain.
    target_ = listening_.load(std::memory_order_relaxed) ? master_.load(std::memory_order_relaxed) : 0.0f;
    drainCommands();
    const int channels = config_.channels;
    // The scratch buffer holds one chunk, so 600 frames are mixed as 256, 256 and 88. Voices keep
    // their position and ramps between chunks.
    for (int start = 0; start < frames; start += kChunk) {
        int count = std::min(kChunk, frames - start);
        std::fill_n(scratch_.begin(), count, 0.0f);
        for (Voice& v : voices_) {
            if (v.clip != nullptr) {
                renderVoice(v, scratch_.data(), count);
            }
        }
        float* dst = out + static_cast<std::ptrdiff_t>(start) * channels;
        for (int i = 0; i < count; ++i) {
            // Clipped after summing, since several voices within range can add up to more than 1.
            float sample = softClip(scratch_[static_cast<std::size_t>(i)]);
            for (int c = 0; c < channels; ++c) {
                dst[i * channels + c] = sample;
            }
        }
    }
}

// A loop that is still fading out counts, as its clip pointer is cleared only at the end of the
// fade.
int AudioMixer::voicesPlaying() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip != nullptr; }));
}

}  // namespace pillars
