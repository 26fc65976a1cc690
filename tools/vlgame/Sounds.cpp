#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kTau = 2 * M_PI;

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// White noise in [-1, 1] from a fixed seed: the same sound in every build.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    double Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return double(m_state) / 2147483647.5 - 1.0;
    }
    // A number in [0, 1).
    double Uniform() { return (Next() + 1) / 2; }

private:
    uint32_t m_state;
};

// A one-pole low-pass filter at the given corner frequency.
class LowPass {
public:
    explicit LowPass(double hertz) { SetCorner(hertz); }
    void SetCorner(double hertz) { m_a = 1 - std::exp(-kTau * hertz / kRate); }
    double operator()(double x) { return m_y += m_a * (x - m_y); }

private:
    double m_a = 0, m_y = 0;
};

// A band-pass filter (constant peak gain) around a centre frequency.
class BandPass {
public:
    BandPass(double hertz, double q) { Tune(hertz, q); }
    void Tune(double hertz, double q)
    {
        const double w = kTau * std::min(hertz, kRate * 0.45) / kRate, alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        m_b0 = alpha / a0, m_b2 = -alpha / a0, m_a1 = -2 * std::cos(w) / a0, m_a2 = (1 - alpha) / a0;
    }
    double operator()(double x)
    {
        const double y = m_b0 * x + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1, m_x1 = x, m_y2 = m_y1, m_y1 = y;
        return y;
    }

private:
    double m_b0 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0, m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// A rise over `attack` seconds, then an exponential fall with time constant `decay`.
double Envelope(double t, double attack, double decay)
{
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}
double Saw(double phase) { return 2 * (phase - std::floor(phase)) - 1; }

// A voiced sound through two formant bands: pitch in hertz over time, the vowel's two formants.
struct Voice {
    double phase = 0;
    BandPass f1{700, 5}, f2{1200, 7};
    double Next(double pitch, double formant1, double formant2)
    {
        phase += pitch / kRate;
        f1.Tune(formant1, 5);
        f2.Tune(formant2, 7);
        const double s = Saw(phase);
        return f1(s) * 1.6 + f2(s) * 1.0;
    }
};

using Samples = std::vector<double>;

Samples Make(double seconds) { return Samples(size_t(std::lround(seconds * kRate)), 0.0); }
double Time(size_t i) { return double(i) / kRate; }

// A plucked or struck tone added at time `at`: a fundamental and partials at the
// given ratios, each fading with its own time constant; what passes the end
// wraps to the start when the sound loops.
void AddTone(Samples& out, double at, double hertz, double gain, double decay, std::initializer_list<double> partials,
             bool wrap)
{
    const size_t start = size_t(at * kRate), length = size_t(std::min(decay * 6, 4.0) * kRate);
    int k = 0;
    for (double ratio : partials) {
        const double g = gain / (1 + k * 1.5), d = decay / (1 + k * 0.6);
        for (size_t i = 0; i < length; ++i) {
            size_t j = start + i;
            if (j >= out.size()) {
                if (!wrap) break;
                j %= out.size();
            }
            const double t = Time(i);
            out[j] += g * Envelope(t, 0.004, d) * std::sin(kTau * hertz * ratio * t);
        }
        ++k;
    }
}

// A burst of filtered noise at time `at`.
void AddBurst(Samples& out, Noise& noise, double at, double seconds, double low, double high, double gain, double decay)
{
    BandPass band((low + high) / 2, (low + high) / 2 / std::max(50.0, high - low));
    const size_t start = size_t(at * kRate);
    for (size_t i = 0; i < size_t(seconds * kRate) && start + i < out.size(); ++i)
        out[start + i] += gain * Envelope(Time(i), 0.003, decay) * band(noise.Next()) * 3;
}

// A burst of low-passed noise from the start, fading from its onset.
void AddLowBurst(Samples& out, Noise& noise, double cutoff, double gain, double decay)
{
    LowPass lp(cutoff);
    for (size_t i = 0; i < out.size(); ++i) out[i] += gain * lp(noise.Next()) * Envelope(Time(i), 0.003, decay);
}

// A low thump: a sine falling in pitch.
void AddThump(Samples& out, double at, double from, double to, double gain, double decay)
{
    double phase = 0;
    const size_t start = size_t(at * kRate);
    for (size_t i = 0; start + i < out.size(); ++i) {
        const double t = Time(i);
        phase += (to + (from - to) * std::exp(-t / 0.05)) / kRate;
        out[start + i] += gain * Envelope(t, 0.002, decay) * std::sin(kTau * phase);
    }
}

// Makes a looping sound join itself: its last `fade` seconds are faded into its start.
void JoinEnds(Samples& out, double fade)
{
    const size_t n = std::min(out.size() / 2, size_t(fade * kRate));
    Samples looped(out.begin(), out.end() - long(n));
    for (size_t i = 0; i < n; ++i) {
        const double f = double(i) / n;
        looped[i] = looped[i] * f + out[out.size() - n + i] * (1 - f);
    }
    out = looped;
}

// The sound's peak brought to the given level (of full scale).
void Normalise(Samples& out, double level)
{
    double peak = 0;
    for (double s : out) peak = std::max(peak, std::fabs(s));
    if (peak > 0)
        for (double& s : out) s *= level / peak;
}

Samples Synthesise(const SoundFacts& facts, uint32_t seed)
{
    Noise noise(seed);
    const int v = facts.variant;
    // The loops are made a little longer and their ends joined, so that their stated length remains.
    const double joint = facts.loop && facts.kind != SoundKind::Music ? 0.08 : 0;
    Samples out = Make(facts.seconds + joint);
    const size_t n = out.size();
    switch (facts.kind) {
    case SoundKind::Footstep: {
        // A step on soft ground: low-passed noise, a soft heel and a quieter toe.
        LowPass lp(600 + 80 * v), lp2(600 + 80 * v);
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i);
            out[i] = lp2(lp(noise.Next())) * (Envelope(t, 0.004, 0.02) + 0.6 * Envelope(t - 0.045, 0.004, 0.025));
        }
        break;
    }
    case SoundKind::FootstepWood:
        // A step on planks: a hollow knock and a short band of noise.
        AddBurst(out, noise, 0, facts.seconds, 500, 1100, 0.6, 0.02);
        AddTone(out, 0, 380 + 40 * v, 0.5, 0.03, {1, 2.3}, false);
        break;
    case SoundKind::Landing:
        // Something falling onto the ground: a thump and a spray of low noise.
        AddThump(out, 0, 160, 70, 1.0, 0.06);
        AddLowBurst(out, noise, 500, 0.8, 0.05);
        break;
    case SoundKind::LandingStone:
        AddThump(out, 0, 220, 110, 0.6, 0.04);
        AddBurst(out, noise, 0, 0.06, 1800, 5000, 0.8, 0.012);
        AddTone(out, 0, 1250, 0.2, 0.025, {1, 1.7}, false);
        break;
    case SoundKind::LandingWood:
        AddThump(out, 0, 180, 100, 0.6, 0.05);
        AddTone(out, 0, 320 + 30 * v, 0.6, 0.05, {1, 2.6, 4.1}, false);
        AddBurst(out, noise, 0, 0.05, 600, 1600, 0.3, 0.015);
        break;
    case SoundKind::LandingMetal:
        AddThump(out, 0, 170, 90, 0.5, 0.04);
        AddTone(out, 0, 980 + 150 * v, 0.5, 0.12, {1, 2.31, 3.77}, false);
        break;
    case SoundKind::LandingLight:
        // A light thing settling: a short soft patter.
        AddLowBurst(out, noise, 1600, 1, 0.025);
        break;
    case SoundKind::Grab:
        // A quick rustling grasp: noise swept upward.
        {
            BandPass band(400, 2);
            for (size_t i = 0; i < n; ++i) {
                const double t = Time(i);
                band.Tune(400 + 2400 * t / facts.seconds, 2);
                out[i] = band(noise.Next()) * std::sin(M_PI * t / facts.seconds);
            }
        }
        break;
    case SoundKind::VoiceGrab:
    case SoundKind::VoiceRelease:
    case SoundKind::VoiceJump:
    case SoundKind::HeavyGrab: {
        // A character's short voiced sound: "hm" when taking, "ha" falling when letting go,
        // "hup" rising on a jump, a strained grunt for a heavy thing.
        const bool tarvo = facts.name.find("tarvo") != std::string::npos;
        const bool heavy = facts.kind == SoundKind::HeavyGrab;
        const double base = heavy ? 115 : (tarvo ? 165 : 240) * (1 + 0.04 * v);
        Voice voice;
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i), f = t / facts.seconds;
            double pitch = base, f1 = 550, f2 = 1100;
            if (facts.kind == SoundKind::VoiceRelease) pitch = base * (1.15 - 0.35 * f), f1 = 750, f2 = 1250;
            if (facts.kind == SoundKind::VoiceJump) pitch = base * (0.9 + 0.5 * f), f1 = 450, f2 = 1000;
            if (heavy) pitch = base * (1 + 0.03 * std::sin(kTau * 23 * t)), f1 = 600, f2 = 1000;
            out[i] = voice.Next(pitch, f1, f2) * std::pow(std::sin(M_PI * f), 0.6);
            if (heavy) out[i] *= 0.7 + 0.3 * noise.Uniform();
        }
        break;
    }
    case SoundKind::Exhale: {
        BandPass band(900, 1.2);
        for (size_t i = 0; i < n; ++i) {
            const double f = Time(i) / facts.seconds;
            out[i] = band(noise.Next()) * std::sin(M_PI * std::sqrt(f));
        }
        break;
    }
    case SoundKind::Dig:
        // A spade into earth: a dull thump and three crunching bursts of gravel.
        AddThump(out, 0, 120, 60, 0.7, 0.05);
        for (int k = 0; k < 3; ++k)
            AddBurst(out, noise, 0.03 + k * 0.07 + 0.01 * v, 0.12, 900, 3200, 0.9 - 0.2 * k, 0.03);
        break;
    case SoundKind::SawRasp:
    case SoundKind::SawStroke: {
        // The saw as a rasp: each stroke a band of noise chopped by the teeth, swelling
        // and fading; the loop holds whole strokes, the single one is one stroke.
        const int strokes = facts.kind == SoundKind::SawRasp ? 4 : 1;
        BandPass band(3200, 1.1);
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i), strokeLength = facts.seconds / strokes;
            const double within = std::fmod(t, strokeLength) / strokeLength;
            const double teeth = 0.55 + 0.45 * Saw(t * (std::fmod(t, 2 * strokeLength) < strokeLength ? 55 : 48));
            out[i] = band(noise.Next()) * teeth * std::pow(std::sin(M_PI * within), 1.5);
        }
        break;
    }
    case SoundKind::Pour: {
        // Water pouring: a hiss of falling water and bubbles rising through it.
        LowPass lp(2600);
        BandPass band(1100, 0.8);
        for (size_t i = 0; i < n; ++i)
            out[i] = 0.5 * band(lp(noise.Next())) * (0.8 + 0.2 * std::sin(kTau * 3 * Time(i)));
        for (int k = 0; k < int(facts.seconds * 14); ++k) {
            const double at = noise.Uniform() * facts.seconds, from = 500 + 600 * noise.Uniform();
            double phase = 0;
            for (size_t i = 0; i < size_t(0.03 * kRate); ++i) {
                const size_t j = (size_t(at * kRate) + i) % n;
                const double t = Time(i);
                phase += from * (1 + 6 * t) / kRate;
                out[j] += 0.25 * Envelope(t, 0.002, 0.008) * std::sin(kTau * phase);
            }
        }
        break;
    }
    case SoundKind::Ambience: {
        // The garden: a soft wind rising and falling twice a loop, and two birds.
        LowPass lp(350), lp2(350);
        for (size_t i = 0; i < n; ++i)
            out[i] = lp2(lp(noise.Next())) * 3 * (0.6 + 0.4 * std::sin(kTau * 2 * Time(i) / facts.seconds));
        for (const double at : {0.7, 2.9}) {
            for (int chirp = 0; chirp < 3; ++chirp) {
                double phase = 0;
                const size_t start = size_t((at + chirp * 0.11) * kRate);
                for (size_t i = 0; i < size_t(0.08 * kRate); ++i) {
                    const double t = Time(i);
                    phase += (2600 + 1400 * t / 0.08) / kRate;
                    out[(start + i) % n] += 0.06 * std::sin(M_PI * t / 0.08) * std::sin(kTau * phase);
                }
            }
        }
        break;
    }
    case SoundKind::Music: {
        // A soft tune that loops: plucked notes of an arpeggio over a bass note per bar;
        // the forest's in a minor key and slow, the others brighter.
        static const double scales[3][8] = {
            {0, 3, 7, 10, 12, 7, 3, 5}, {0, 4, 7, 12, 9, 7, 4, 2}, {0, 2, 4, 7, 9, 12, 9, 7}};
        const double roots[3] = {196, 220, 262}, bars[3][4] = {{0, -4, -2, -5}, {0, 5, -3, 7}, {0, 5, 7, 0}};
        const double beat = facts.seconds / 32;
        for (int k = 0; k < 32; ++k) {
            const double root = roots[v % 3] * std::pow(2.0, bars[v % 3][k / 8] / 12);
            AddTone(out, k * beat, root * std::pow(2.0, scales[v % 3][k % 8] / 12), 0.22, beat * 1.6, {1, 2, 3}, true);
            if (k % 8 == 0) AddTone(out, k * beat, root / 2, 0.35, beat * 6, {1, 2}, true);
        }
        break;
    }
    case SoundKind::CraftPuff: {
        // A puff of smoke: a soft pop and a burst of air sweeping downward.
        BandPass band(2400, 1.4);
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i);
            band.Tune(2400 - 1800 * std::min(1.0, t / facts.seconds), 1.4);
            out[i] = band(noise.Next()) * Envelope(t, 0.01, 0.08);
        }
        AddThump(out, 0, 300, 150, 0.4, 0.02);
        break;
    }
    case SoundKind::CraftMetal:
        AddTone(out, 0, 900, 0.5, 0.15, {1, 2.33, 3.78}, false);
        AddBurst(out, noise, 0.02, 0.3, 600, 2400, 0.5, 0.08);
        break;
    case SoundKind::Chime: {
        // A rising chime: four bell tones a major arpeggio up, each ringing on.
        const double root = 523.25 * (v == 1 ? 4.0 / 3 : 1);
        const double steps[] = {0, 4, 7, 12};
        for (int k = 0; k < 4; ++k)
            AddTone(out, k * 0.11, root * std::pow(2.0, steps[k] / 12), 0.5, 0.35, {1, 2.76, 5.4}, false);
        break;
    }
    case SoundKind::Tick:
        AddBurst(out, noise, 0, facts.seconds, 2500, 6000, 0.8, 0.006);
        AddTone(out, 0, 1800 + 200 * v, 0.3, 0.01, {1}, false);
        break;
    case SoundKind::MenuMove:
        AddTone(out, 0, 1200, 0.6, 0.02, {1, 2}, false);
        break;
    case SoundKind::MenuSelect:
        AddTone(out, 0, 660, 0.5, 0.05, {1, 2}, false);
        AddTone(out, 0.07, 990, 0.5, 0.08, {1, 2}, false);
        break;
    case SoundKind::Sprout: {
        // A seed becoming a flower: a pop and a shimmer sweeping up.
        AddThump(out, 0, 400, 200, 0.4, 0.02);
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i);
            phase += (500 + 1200 * t / facts.seconds) / kRate;
            out[i] += 0.4 * Envelope(t, 0.05, 0.15) * std::sin(kTau * phase) * (0.7 + 0.3 * std::sin(kTau * 18 * t));
        }
        break;
    }
    case SoundKind::SoftPluck:
        AddThump(out, 0, 200, 120, 0.6, 0.04);
        AddTone(out, 0, 440, 0.3, 0.06, {1, 2}, false);
        break;
    case SoundKind::Rustle:
    case SoundKind::Paper:
    case SoundKind::Leaves: {
        // Grass, paper or leaves: crackling noise in a band, with a swell.
        const double centre = facts.kind == SoundKind::Paper ? 4200 : facts.kind == SoundKind::Leaves ? 3000 : 2000;
        BandPass band(centre, 1.2);
        for (size_t i = 0; i < n; ++i) {
            const double f = Time(i) / facts.seconds;
            const double crackle = facts.kind == SoundKind::Leaves ? 1 : (noise.Uniform() < 0.08 ? 2.5 : 0.5);
            out[i] = band(noise.Next()) * crackle * std::sin(M_PI * f);
        }
        break;
    }
    case SoundKind::LogIn:
        AddThump(out, 0, 110, 55, 1.0, 0.09);
        AddBurst(out, noise, 0.02, 0.25, 300, 1200, 0.5, 0.07);
        break;
    case SoundKind::Scrape: {
        BandPass band(600, 2);
        for (size_t i = 0; i < n; ++i) {
            const double f = Time(i) / facts.seconds;
            band.Tune(600 + 1400 * f, 2);
            out[i] = band(noise.Next()) * std::sin(M_PI * f) * (0.6 + 0.4 * std::sin(kTau * 30 * Time(i)));
        }
        break;
    }
    case SoundKind::WoodKnock:
        AddTone(out, 0, 520 + 60 * v, 0.6, 0.035, {1, 2.4}, false);
        AddBurst(out, noise, 0, 0.04, 800, 2000, 0.4, 0.01);
        break;
    case SoundKind::WoodClunk:
        AddThump(out, 0, 200, 110, 0.6, 0.05);
        AddTone(out, 0, 300 + 40 * v, 0.6, 0.06, {1, 2.5, 4.2}, false);
        break;
    case SoundKind::Rolling: {
        // The go-kart rolling: a low rumble and the clack of a wheel eight times a loop.
        LowPass lp(180), lp2(180);
        for (size_t i = 0; i < n; ++i) out[i] = 4 * lp2(lp(noise.Next()));
        for (int k = 0; k < 8; ++k) AddTone(out, k * facts.seconds / 8, 700, 0.12, 0.01, {1}, true);
        break;
    }
    case SoundKind::Rattle:
        for (int k = 0; k < int(facts.seconds * 30); ++k)
            AddBurst(out, noise, k / 30.0, 0.02, 1500 + 300 * v, 4000, 0.6 * (1 - k / (facts.seconds * 30)), 0.005);
        break;
    case SoundKind::Boing: {
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i);
            phase += (95 + 60 * std::exp(-t / 0.04) + 8 * std::sin(kTau * 14 * t)) / kRate;
            out[i] = Envelope(t, 0.003, 0.1) * (std::sin(kTau * phase) + 0.3 * std::sin(2 * kTau * phase));
        }
        break;
    }
    case SoundKind::Rip: {
        BandPass band(800, 1.5);
        for (size_t i = 0; i < n; ++i) {
            const double f = Time(i) / facts.seconds;
            band.Tune(800 + 2400 * f, 1.5);
            out[i] = band(noise.Next()) * (noise.Uniform() < 0.3 ? 1.0 : 0.3) * Envelope(Time(i), 0.02, 0.1);
        }
        break;
    }
    case SoundKind::Creak: {
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i), f = t / facts.seconds;
            phase += (70 + 40 * f + 10 * noise.Next()) / kRate;
            out[i] = Saw(phase) * std::sin(M_PI * f) * (0.5 + 0.5 * noise.Uniform());
        }
        LowPass lp(1500);
        for (double& s : out) s = lp(s);
        break;
    }
    case SoundKind::Snip:
        // Scissors: two quick metallic clicks as the blades meet.
        for (const double at : {0.0, 0.045 + 0.01 * v}) {
            AddBurst(out, noise, at, 0.02, 3500, 7000, 0.8, 0.004);
            AddTone(out, at, 3100 + 300 * v, 0.25, 0.01, {1, 1.6}, false);
        }
        break;
    case SoundKind::Bleat: {
        // A sheep's "baa": a voiced vowel with a quavering tremolo.
        Voice voice;
        const double base = 300 + 35 * v;
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i), f = t / facts.seconds;
            const double pitch = base * (1 + 0.05 * std::sin(kTau * 6 * t)) * (1.05 - 0.1 * f);
            out[i] = voice.Next(pitch, 750, 1250) * std::pow(std::sin(M_PI * f), 0.5) *
                     (0.75 + 0.25 * std::sin(kTau * 19 * t));
        }
        break;
    }
    case SoundKind::Munch:
        for (int k = 0; k < 3; ++k) AddBurst(out, noise, 0.02 + k * 0.14, 0.1, 900, 2600, 0.8, 0.03);
        break;
    case SoundKind::Snap:
        AddBurst(out, noise, 0, 0.03, 3000, 8000, 1.0, 0.006);
        AddBurst(out, noise, 0.025, 0.08, 1200, 4000, 0.4, 0.02);
        break;
    case SoundKind::TreeFall: {
        // A tree breaking: a creak, the crack, the crash of the crown.
        double phase = 0;
        for (size_t i = 0; i < size_t(0.5 * kRate); ++i) {
            phase += (55 + 25 * noise.Next()) / kRate;
            out[i] = 0.4 * Saw(phase) * std::sin(M_PI * Time(i) / 0.5);
        }
        AddBurst(out, noise, 0.5, 0.1, 2500, 8000, 1.0, 0.015);
        AddThump(out, 0.9, 120, 45, 1.0, 0.2);
        AddBurst(out, noise, 0.9, 0.6, 300, 2500, 0.7, 0.15);
        break;
    }
    case SoundKind::Horn: {
        // A bicycle horn's honk: two reedy tones, a slight bend.
        double p1 = 0, p2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i), f = t / facts.seconds, bend = 1 - 0.04 * f;
            p1 += 350 * bend / kRate, p2 += 440 * bend / kRate;
            out[i] = (Saw(p1) + Saw(p2)) * std::min(1.0, std::min(t / 0.02, (facts.seconds - t) / 0.05));
        }
        LowPass lp(1800);
        for (double& s : out) s = lp(s);
        break;
    }
    case SoundKind::Name: {
        // The maker's name spoken, "no-vi-ka": three voiced syllables, a hiss for
        // the "v" and a burst for the "k", at a pitch of the language's own.
        Voice voice;
        const double base = 110 + 9 * v;
        const double vowels[3][2] = {{450, 800}, {300, 2200}, {750, 1250}};
        for (size_t i = 0; i < n; ++i) {
            const double t = Time(i), f = t / facts.seconds;
            const int syllable = std::min(2, int(f * 3));
            const double within = f * 3 - syllable;
            const double pitch = base * (1.1 - 0.2 * f + 0.08 * std::sin(M_PI * within));
            out[i] = voice.Next(pitch, vowels[syllable][0], vowels[syllable][1]) *
                     std::sin(M_PI * std::min(1.0, within * 1.15));
        }
        AddBurst(out, noise, facts.seconds / 3 - 0.03, 0.05, 3000, 7000, 0.25, 0.02);
        AddBurst(out, noise, 2 * facts.seconds / 3 - 0.01, 0.03, 1500, 4000, 0.5, 0.008);
        break;
    }
    }
    if (facts.loop) JoinEnds(out, joint);
    const bool soft =
        facts.kind == SoundKind::Ambience || facts.kind == SoundKind::Music || facts.kind == SoundKind::Leaves;
    Normalise(out, soft ? 0.45 : 0.9);
    return out;
}

std::vector<uint8_t> Wave(const Samples& samples)
{
    const uint32_t count = uint32_t(samples.size());
    std::vector<uint8_t> wav;
    PutTag(wav, "RIFF");
    Put(wav, 36 + count * 2, 4);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    Put(wav, 16, 4);
    Put(wav, 1, 2); // PCM
    Put(wav, 1, 2); // mono
    Put(wav, kRate, 4);
    Put(wav, kRate * 2, 4);
    Put(wav, 2, 2);
    Put(wav, 16, 2);
    PutTag(wav, "data");
    Put(wav, count * 2, 4);
    for (double s : samples) Put(wav, uint32_t(int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767))) & 0xFFFF, 2);
    return wav;
}

// The seed of a sound: its name's letters, so that each sound has noise of its own.
uint32_t Seed(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

std::vector<uint8_t> Sounds_Synthesise(const SoundFacts& sound) { return Wave(Synthesise(sound, Seed(sound.name))); }

void Sounds_Add(vlpack::GameDescription& game, const std::vector<SoundFacts>& sounds)
{
    game.audioGroups = {"audiogroup_default"};
    for (const SoundFacts& facts : sounds) {
        vlpack::Sound sound;
        if (facts.name.empty()) {
            sound.present = false; // an empty place of the table
            game.sounds.push_back(sound);
            continue;
        }
        sound.name = facts.name;
        sound.fileName = facts.name + ".wav";
        sound.audioIndex = int32_t(game.audioFiles.size());
        game.audioFiles.push_back(Sounds_Synthesise(facts));
        game.sounds.push_back(sound);
    }
}
