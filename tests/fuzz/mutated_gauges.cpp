// Runs mutated plug-ins through the containment: each mutant is a shipped
// plug-in with a few bytes of its code or data changed (the same mutants for
// the same seed), loaded, started, ticked, clicked at each clickable area and
// stopped, all in this one process. A refusal (LoadError) or a stopped gauge
// (GaugeFault) is the contained answer; a mutant that takes the process down
// has escaped, and the run fails with it. The mutant being tried is left in
// the work directory, and its number (with the tally so far) in
// <work dir>/current, so an escape can be replayed, and a run can go on after
// it (--first).
//
//     mutated_gauges <gauge dir> <work dir> <count> [--seed N] [--first N] [--library DIR]
//     mutated_gauges --replay <file.gau>...
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/execution/containment.h"
#include "host/execution/loaded_gauge.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// Gauge calls take microseconds; a mutant that loops is cut at this.
constexpr std::chrono::milliseconds kWatchdog{200};
constexpr int kTicks = 2;

struct Tally {
    int refused = 0, faulted = 0, hung = 0, otherErrors = 0, ranThrough = 0;
    std::map<std::string, int> errorKinds;  // the other errors, by their first words
};

// Load, start, tick, click every clickable area, tick, stop: what the workbench does with a gauge.
void exercise(const fs::path& file, const fs::path& libraryDir, Tally& tally) {
    try {
        host::LoadedGauge gauge(file, {libraryDir});
        gauge.start();
        for (int i = 0; i < kTicks; ++i) gauge.tick();
        for (const host::ClickableArea& area : gauge.clickableAreas()) gauge.click(area.x + area.width / 2,
                                                                                   area.y + area.height / 2);
        gauge.tick();
        gauge.stop();
        ++tally.ranThrough;
    } catch (const host::LoadError&) {
        ++tally.refused;
    } catch (const host::GaugeFault& fault) {
        ++(std::string_view(fault.what()).find("did not return") != std::string_view::npos ? tally.hung
                                                                                          : tally.faulted);
    } catch (const std::exception& error) {
        // Not an escape, but worth a look: the host gave up on the gauge some other way.
        ++tally.otherErrors;
        ++tally.errorKinds[std::string(error.what()).substr(0, 60)];
    }
}

Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Where a plug-in's code and data lie in its file: the bytes worth changing.
struct Target {
    fs::path file;
    Bytes bytes;
    std::uint32_t preferredBase = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // file offset, length
};

Target targetOf(const fs::path& file) {
    Target target{file, readFile(file), 0, {}};
    const auto* data = reinterpret_cast<const std::uint8_t*>(target.bytes.data());
    const host::PeFile pe = host::PeFile::parse(file.string(), std::span(data, target.bytes.size()));
    target.preferredBase = pe.preferredBase();
    for (const host::Section& section : pe.sections()) {
        if (section.name != ".text" && section.name != ".data" && section.name != ".rdata") continue;
        const std::uint32_t length = std::min(section.rawSize, section.size);
        if (length != 0) target.ranges.emplace_back(section.rawOffset, length);
    }
    return target;
}

// A few bytes changed: a random byte, a flipped bit, or a word that means something to code or records
// (zero, all ones, the sign bit, an address inside the image at its preferred base).
Bytes mutate(const Target& target, std::mt19937& random) {
    Bytes bytes = target.bytes;
    const int changes = 1 + int(random() % 4);
    for (int c = 0; c < changes; ++c) {
        const auto& [offset, length] = target.ranges[random() % target.ranges.size()];
        const std::uint32_t at = offset + random() % length;
        switch (random() % 3) {
            case 0: bytes[at] = char(random()); break;
            case 1: bytes[at] = char(bytes[at] ^ (1 << random() % 8)); break;
            default: {
                if (length < 4) break;
                const std::uint32_t wordAt = offset + random() % (length - 3);
                const std::array<std::uint32_t, 5> words{0, 0xffffffffu, 0x80000000u, std::uint32_t(random()),
                                                         target.preferredBase + random() % 0x10000};
                std::memcpy(&bytes[wordAt], &words[random() % words.size()], 4);
            }
        }
    }
    return bytes;
}

void print(const Tally& tally, int count, double seconds) {
    std::printf("mutants: %d in %.1f s (%.0f per second)\n", count, seconds, count / seconds);
    std::printf("refused: %d, stopped by a fault: %d, stopped hanging: %d, ran through: %d, other errors: %d\n",
                tally.refused, tally.faulted, tally.hung, tally.ranThrough, tally.otherErrors);
    for (const auto& [kind, n] : tally.errorKinds) std::printf("  %dx %s\n", n, kind.c_str());
}

int usage() {
    std::fputs("usage: mutated_gauges <gauge dir> <work dir> <count> [--seed N] [--first N] [--library DIR]\n"
               "       mutated_gauges --replay <file.gau>...\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    host::setWatchdogLimit(kWatchdog);
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    if (!args.empty() && args[0] == "--replay") {
        for (std::size_t i = 1; i < args.size(); ++i) exercise(args[i], fs::path(args[i]).parent_path(), tally);
        print(tally, int(args.size() - 1), elapsed());
        return 0;
    }
    if (args.size() < 3) return usage();
    const fs::path gaugeDir = args[0], work = args[1];
    const int count = std::stoi(args[2]);
    std::uint32_t seed = 1;
    int first = 0;
    fs::path libraryDir = work;
    for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seed")
            seed = std::uint32_t(std::stoul(args[i + 1]));
        else if (args[i] == "--first")
            first = std::stoi(args[i + 1]);
        else if (args[i] == "--library")
            libraryDir = args[i + 1];
        else
            return usage();
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(gaugeDir))
        if (entry.path().extension() == ".gau") files.push_back(entry.path());
    std::ranges::sort(files);
    std::vector<Target> targets;
    for (const fs::path& file : files) targets.push_back(targetOf(file));
    if (targets.empty()) return usage();

    fs::create_directories(work);
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        const Target& target = targets[std::size_t(i) % targets.size()];
        // Every mutant is drawn, so mutant i is the same whichever comes first.
        const Bytes bytes = mutate(target, random);
        if (i < first) continue;
        // Named as the plug-in, as the host sees it; overwritten by the next mutant.
        const fs::path mutant = work / target.file.filename();
        writeFile(mutant, bytes);
        std::ofstream(work / "current") << i << " " << tally.refused << " " << tally.faulted << " " << tally.hung
                                        << " " << tally.ranThrough << " " << tally.otherErrors << "\n";
        exercise(mutant, libraryDir, tally);
        fs::remove(mutant);
    }
    print(tally, count - first, elapsed());
    return 0;
}
