// Loading the shipped plug-ins for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/execution/loaded_gauge.h"

namespace test {

inline std::filesystem::path gaugePath(const std::string& name) { return std::filesystem::path(GAUGE_DIR) / (name + ".gau"); }

// The library directory: with the GaugeSound fixture, or an empty one.
enum class Sound { Present, Absent };

inline std::filesystem::path emptyDir() {
    auto dir = std::filesystem::temp_directory_path() / "gauge-tests-empty";
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::unique_ptr<host::LoadedGauge> load(const std::string& name, Sound sound = Sound::Absent) {
    host::LoadedGauge::Options options{sound == Sound::Present ? std::filesystem::path(FIXTURE_DIR) : emptyDir()};
    return std::make_unique<host::LoadedGauge>(gaugePath(name), options);
}

// Every byte of the loaded image, to show that a call changed nothing.
inline std::vector<std::uint8_t> snapshot(const host::LoadedGauge& gauge) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(gauge.image().base());
    return {base, base + gauge.image().size()};
}

inline std::vector<std::string> functions(const host::CallLog& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.function);
    return names;
}

// The key events sent, as (event, value), in order.
using KeyEvents = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

inline KeyEvents keyEvents(const host::CallLog& calls) {
    KeyEvents events;
    for (const host::HostCall& call : calls)
        if (call.function == "sendKeyEvent") events.emplace_back(call.args.at(0), call.args.at(1));
    return events;
}

// A click at each point finds no area, calls nothing and changes no byte.
inline void expectClicksDoNothing(host::LoadedGauge& gauge, std::span<const std::pair<int, int>> points) {
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        gauge.calls.clear();
        const auto before = snapshot(gauge);
        EXPECT_EQ(gauge.click(x, y).rect, nullptr);
        EXPECT_TRUE(gauge.calls.empty());
        EXPECT_EQ(snapshot(gauge), before);
    }
}

using host::address;

}  // namespace test
