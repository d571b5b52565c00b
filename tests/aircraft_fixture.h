// The fixture aircraft (tests/fixtures/aircraft/panel/) as an author's folder:
// copied to a scratch folder with built libraries beside panel.cfg, one named
// .dll, and one in gauges/ beside it.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace test {

struct FixtureLibrary {
    const char* gauge;  // the built file, GAUGE_DIR/<gauge>.gau
    const char* as;     // where it goes in the panel folder
};

inline constexpr FixtureLibrary kFixtureLibraries[] = {
    {"vorn_ASI", "vorn_ASI.gau"},
    {"vorn_RPM_1", "vorn_RPM_1.gau"},
    {"oskxpnd", "oskxpnd.gau"},
    {"qelt_bat_mstr", "qelt_bat_mstr.dll"},
    {"vorn_MP_1", "gauges/vorn_MP_1.gau"},
};

// The copy, in a folder of its own for this process, removed with it.
class AircraftFixture {
public:
    AircraftFixture() {
        namespace fs = std::filesystem;
        fs::remove_all(aircraft_);
        fs::create_directories(panel() / "gauges");
        fs::copy(fs::path(FIXTURE_SOURCE_DIR) / "aircraft" / "panel", panel(), fs::copy_options::recursive);
        for (const FixtureLibrary& library : kFixtureLibraries)
            fs::copy_file(fs::path(GAUGE_DIR) / (std::string(library.gauge) + ".gau"), panel() / library.as);
    }
    ~AircraftFixture() { std::filesystem::remove_all(aircraft_); }
    AircraftFixture(const AircraftFixture&) = delete;
    AircraftFixture& operator=(const AircraftFixture&) = delete;

    std::filesystem::path panel() const { return aircraft_ / "panel"; }
    std::filesystem::path config() const { return panel() / "panel.cfg"; }

private:
    std::filesystem::path aircraft_ =
        std::filesystem::temp_directory_path() / ("aircraft-fixture-" + std::to_string(getpid()));
};

}  // namespace test
