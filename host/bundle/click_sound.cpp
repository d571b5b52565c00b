// Writes the deice panel's click sound: a short mechanical switch click as a
// 16-bit mono PCM WAV file. The same program always writes the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kSeconds = 0.035;

// A snap of noise that dies in about a millisecond, and the ring of the
// switch body at 1.9 kHz that dies in about six.
std::vector<std::int16_t> click() {
    std::vector<std::int16_t> samples;
    std::uint32_t noise = 0x2545f491;
    for (int n = 0; n < int(kSeconds * kRate); ++n) {
        const double t = double(n) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const double snap = (double(noise >> 8) / double(1u << 24) * 2 - 1) * std::exp(-t / 0.0012);
        const double ring = std::sin(2 * std::numbers::pi * 1900 * t) * std::exp(-t / 0.006);
        samples.push_back(std::int16_t(std::lround(20000 * (0.6 * snap + 0.5 * ring))));
    }
    return samples;
}

void put(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char(value >> (8 * i) & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: click_sound <out.wav>\n");
        return 2;
    }
    const std::vector<std::int16_t> samples = click();
    const std::uint32_t dataSize = std::uint32_t(samples.size() * 2);
    std::ofstream out(argv[1], std::ios::binary);
    out.write("RIFF", 4);
    put(out, 36 + dataSize, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);         // format block size
    put(out, 1, 2);          // PCM
    put(out, 1, 2);          // mono
    put(out, kRate, 4);      // samples per second
    put(out, kRate * 2, 4);  // bytes per second
    put(out, 2, 2);          // bytes per sample
    put(out, 16, 2);         // bits per sample
    out.write("data", 4);
    put(out, dataSize, 4);
    for (const std::int16_t sample : samples) put(out, std::uint16_t(sample), 2);
    if (!out) {
        std::fprintf(stderr, "click_sound: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
