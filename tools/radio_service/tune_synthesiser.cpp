#include "tools/radio_service/tune_synthesiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace radio {

namespace {

constexpr double k_two_pi = 2.0 * std::numbers::pi;
constexpr std::array<int, 7> k_major_scale { 0, 2, 4, 5, 7, 9, 11 };
constexpr std::array<int, 5> k_major_pentatonic { 0, 2, 4, 7, 9 };

// Chord progressions as scale degrees (0 = I), one chord per bar.
constexpr std::array<std::array<int, 4>, 4> k_progressions { {
    { 0, 4, 5, 3 }, // I V vi IV
    { 0, 5, 3, 4 }, // I vi IV V
    { 5, 3, 0, 4 }, // vi IV I V
    { 0, 3, 4, 3 }, // I IV V IV
} };

// Where the lead starts a note within a bar of eight eighth notes.
constexpr std::array<std::array<bool, 8>, 4> k_rhythms { {
    { true, false, true, true, true, false, true, false },
    { true, true, true, false, true, true, true, false },
    { true, false, false, true, true, false, true, true },
    { true, false, true, false, true, true, false, false },
} };

constexpr int k_melody_bars = 8; // the melody repeats after this many bars

double frequency_of(int midi_note)
{
    return 440.0 * std::pow(2.0, (midi_note - 69) / 12.0);
}

int scale_note(int root, int degree)
{
    int octave = degree / 7;
    return root + 12 * octave + k_major_scale[degree % 7];
}

// The three notes of the triad on a scale degree.
std::array<int, 3> triad(int root, int degree)
{
    return { scale_note(root, degree), scale_note(root, degree + 2), scale_note(root, degree + 4) };
}

struct Note {
    double start = 0;    // seconds
    double length = 0;   // seconds until the release begins
    int midi_note = 0;
};

// A stereo float mix that voices add into.
class Mix {
public:
    explicit Mix(std::size_t frames)
        : m_left(frames, 0.0f)
        , m_right(frames, 0.0f)
    {
    }

    std::size_t frames() const { return m_left.size(); }

    void add(std::size_t frame, double value, double pan)
    {
        if (frame >= m_left.size())
            return;
        // pan: -1 left .. 1 right, constant power.
        double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        m_left[frame] += static_cast<float>(value * std::cos(angle));
        m_right[frame] += static_cast<float>(value * std::sin(angle));
    }

    std::vector<float>& left() { return m_left; }
    std::vector<float>& right() { return m_right; }

private:
    std::vector<float> m_left;
    std::vector<float> m_right;
};

std::size_t frame_at(double seconds)
{
    return static_cast<std::size_t>(std::max(0.0, seconds) * k_tune_sample_rate);
}

// Calls `voice(frame, t)` for every frame from the note's start to the end
// of its release, t being the seconds since the start, and adds what it
// returns, faded linearly to silence over the release, at `pan`.
template <typename Voice>
void render_note(Mix& mix, Note const& note, double release, double pan, Voice voice)
{
    std::size_t const first = frame_at(note.start);
    std::size_t const last = std::min(mix.frames(), frame_at(note.start + note.length + release));
    for (std::size_t frame = first; frame < last; ++frame) {
        double const t = static_cast<double>(frame - first) / k_tune_sample_rate;
        double const fade = t > note.length ? std::max(0.0, 1.0 - (t - note.length) / release) : 1.0;
        mix.add(frame, fade * voice(t), pan);
    }
}

// A soft electric-piano/bell voice: a quick attack, an exponential decay, and
// upper partials that die away faster than the fundamental.
void add_bell(Mix& mix, Note const& note, double gain, double pan)
{
    double const frequency = frequency_of(note.midi_note);
    render_note(mix, note, 0.08, pan, [=](double t) {
        double const phase = k_two_pi * frequency * t;
        double const envelope = std::min(1.0, t / 0.008) * std::exp(-t / 0.7);
        return gain * envelope
            * (std::sin(phase) + 0.35 * std::sin(2 * phase) * std::exp(-t / 0.25)
                + 0.12 * std::sin(3 * phase) * std::exp(-t / 0.12));
    });
}

// A round bass: a sine with a touch of its octave.
void add_bass(Mix& mix, Note const& note, double gain)
{
    double const frequency = frequency_of(note.midi_note);
    render_note(mix, note, 0.1, 0.0, [=](double t) {
        double const phase = k_two_pi * frequency * t;
        double const envelope = std::min(1.0, t / 0.01) * (0.6 + 0.4 * std::exp(-t / 0.3));
        return gain * envelope * (std::sin(phase) + 0.2 * std::sin(2 * phase));
    });
}

// A slow pad: two slightly detuned sines that swell in and fade out.
void add_pad(Mix& mix, Note const& note, double gain, double pan)
{
    double const frequency = frequency_of(note.midi_note);
    double const swell = std::min(0.4, note.length / 2);
    render_note(mix, note, swell, pan, [=](double t) {
        return gain * std::min(1.0, t / swell)
            * (std::sin(k_two_pi * frequency * 0.998 * t) + std::sin(k_two_pi * frequency * 1.002 * t));
    });
}

// A short, bright noise burst on the off-beats.
void add_shaker(Mix& mix, double start, double gain, std::minstd_rand& noise)
{
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    std::size_t const first = frame_at(start);
    std::size_t const last = std::min(mix.frames(), first + frame_at(0.06));
    double previous = 0;
    for (std::size_t frame = first; frame < last; ++frame) {
        double t = static_cast<double>(frame - first) / k_tune_sample_rate;
        double white = sample(noise);
        double bright = white - previous; // a first difference keeps only the hiss
        previous = white;
        mix.add(frame, gain * std::exp(-t / 0.015) * bright, 0.3);
    }
}

// A ping-pong echo of a voice: each repeat moves to the other side.
void add_echo(Mix& mix, std::vector<float> const& dry_left, std::vector<float> const& dry_right,
    double delay_seconds, double feedback)
{
    std::size_t const delay = frame_at(delay_seconds);
    std::vector<float>& left = mix.left();
    std::vector<float>& right = mix.right();
    std::vector<float> wet_left(left.size(), 0.0f);
    std::vector<float> wet_right(right.size(), 0.0f);
    for (std::size_t frame = delay; frame < left.size(); ++frame) {
        wet_left[frame] = static_cast<float>(feedback * (dry_right[frame - delay] + wet_right[frame - delay]));
        wet_right[frame] = static_cast<float>(feedback * (dry_left[frame - delay] + wet_left[frame - delay]));
    }
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        left[frame] += wet_left[frame];
        right[frame] += wet_right[frame];
    }
}

// The lead melody: a walk over the pentatonic scale that lands on a chord
// note at the start of each bar and comes home to the root at the end of the
// phrase. It is made for k_melody_bars bars and repeats.
std::vector<Note> compose_melody(int root, std::array<int, 4> const& progression,
    std::array<bool, 8> const& rhythm, double eighth, std::mt19937& random)
{
    int const lead_root = root + 12;
    std::vector<int> ladder; // pentatonic notes over two octaves
    for (int octave = 0; octave < 2; ++octave)
        for (int step : k_major_pentatonic)
            ladder.push_back(lead_root + 12 * octave + step);
    ladder.push_back(lead_root + 24);

    std::uniform_int_distribution<int> step_of(-2, 2);
    int position = 4;
    std::vector<Note> melody;
    for (int bar = 0; bar < k_melody_bars; ++bar) {
        auto chord = triad(lead_root, progression[bar % 4]);
        bool const last_bar = bar == k_melody_bars - 1;
        for (int slot = 0; slot < 8; ++slot) {
            if (!rhythm[slot])
                continue;
            if (slot == 0) {
                // Snap to the ladder note nearest to a chord note.
                int target = chord[random() % 3];
                auto nearest = std::min_element(ladder.begin(), ladder.end(),
                    [target](int a, int b) { return std::abs(a - target) < std::abs(b - target); });
                position = static_cast<int>(nearest - ladder.begin());
            } else {
                position = std::clamp(position + step_of(random), 0, static_cast<int>(ladder.size()) - 1);
            }
            int length_slots = 1;
            while (slot + length_slots < 8 && !rhythm[slot + length_slots])
                ++length_slots;
            if (last_bar && slot >= 4) {
                // The phrase ends on the root, held to the end of the bar.
                melody.push_back({ (bar * 8 + slot) * eighth, (8 - slot) * eighth * 0.95, lead_root });
                break;
            }
            melody.push_back({ (bar * 8 + slot) * eighth, length_slots * eighth * 0.9, ladder[position] });
        }
    }
    return melody;
}

} // namespace

std::vector<std::int16_t> synthesise_tune(int tune_number, double seconds)
{
    std::size_t const frames = std::max<std::size_t>(1, frame_at(seconds));
    std::mt19937 random(7919u * static_cast<unsigned>(tune_number) + 17u);

    int const root = 52 + static_cast<int>(random() % 9); // E3 .. C4
    double const beats_per_minute = 84 + static_cast<int>(random() % 37);
    auto const& progression = k_progressions[random() % k_progressions.size()];
    auto const& rhythm = k_rhythms[random() % k_rhythms.size()];
    double const beat = 60.0 / beats_per_minute;
    double const eighth = beat / 2;
    double const bar_length = 4 * beat;
    double const melody_length = k_melody_bars * bar_length;

    std::vector<Note> const melody = compose_melody(root, progression, rhythm, eighth, random);

    Mix lead(frames);
    for (double offset = 0; offset < seconds; offset += melody_length)
        for (Note note : melody) {
            note.start += offset;
            if (note.start < seconds)
                add_bell(lead, note, 0.22, -0.25);
        }
    std::vector<float> const dry_left = lead.left();
    std::vector<float> const dry_right = lead.right();
    add_echo(lead, dry_left, dry_right, 3 * eighth, 0.3);

    Mix accompaniment(frames);
    std::minstd_rand noise(static_cast<unsigned>(tune_number) + 1u);
    for (int bar = 0; bar * bar_length < seconds; ++bar) {
        double const bar_start = bar * bar_length;
        int const degree = progression[bar % 4];
        int const bass_note = scale_note(root - 12, degree);
        add_bass(accompaniment, { bar_start, 2 * beat * 0.9, bass_note }, 0.2);
        add_bass(accompaniment, { bar_start + 2 * beat, 2 * beat * 0.9, bass_note }, 0.16);
        for (int note : triad(root, degree))
            add_pad(accompaniment, { bar_start, bar_length, note }, 0.025, 0.35);
        for (int beat_number = 0; beat_number < 4; ++beat_number)
            add_shaker(accompaniment, bar_start + beat_number * beat + eighth, 0.05, noise);
    }

    // Mix down, fade in and out, and scale the peak to a comfortable level.
    std::vector<float> left(frames), right(frames);
    double peak = 1e-9;
    double const fade_in = std::min(0.02, seconds / 4);
    double const fade_out = std::min(2.0, seconds / 4);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        double t = static_cast<double>(frame) / k_tune_sample_rate;
        double gain = 1.0;
        if (fade_in > 0 && t < fade_in)
            gain = t / fade_in;
        if (fade_out > 0 && t > seconds - fade_out)
            gain *= std::max(0.0, (seconds - t) / fade_out);
        left[frame] = static_cast<float>(gain * (lead.left()[frame] + accompaniment.left()[frame]));
        right[frame] = static_cast<float>(gain * (lead.right()[frame] + accompaniment.right()[frame]));
        peak = std::max({ peak, std::abs(static_cast<double>(left[frame])), std::abs(static_cast<double>(right[frame])) });
    }
    double const scale = 0.8 * 32767.0 / peak;
    std::vector<std::int16_t> samples(frames * k_tune_channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        samples[2 * frame] = static_cast<std::int16_t>(std::lround(left[frame] * scale));
        samples[2 * frame + 1] = static_cast<std::int16_t>(std::lround(right[frame] * scale));
    }
    return samples;
}

} // namespace radio
