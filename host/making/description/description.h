// A second-generation gauge as its author describes it: what it shows and what
// a click sends, not C. Read and checked from a TOML file (description_reader.cpp
// and the element and area readers), its pictures read and checked
// (host/making/art.cpp), and turned into the source of a plug-in over the gauge
// runtime (host/making/gauge_source.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::making {

// One line: "<file>:<line>: <what is wrong>".
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
    DescriptionError(const std::string& file, int line, const std::string& problem)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + problem), line(line), problem(problem) {}

    int line = 0;         // 0: about the file as a whole
    std::string problem;  // the message without the file and line
};

// A picture file, relative to the description's folder.
struct PictureFile {
    std::filesystem::path path;
    int line = 0;
};

// How a value becomes what an element shows.
struct Reading {
    enum class Way { AsItIs, Linear, Steps, Ratio };
    Way way = Way::AsItIs;
    std::uint32_t token = 0;                 // the element's own variable (not for a ratio)
    double fromLow = 0, fromHigh = 1;        // Linear: fromLow shows as toLow, fromHigh as toHigh
    double toLow = 0, toHigh = 1;
    std::vector<std::pair<double, std::uint32_t>> steps;  // Steps: from this value up, this frame
    std::uint32_t numerator = 0, denominator = 0;         // Ratio: free-standing variables' tokens
    int line = 0;
};

struct ScalePoint {
    std::int32_t px = 0, py = 0;
    double value = 0;
};

struct Failure {
    std::uint32_t key = 0, action = 0;
};

// One axis of a strip: the value within [low, high] moves the strip from one
// end to the other.
struct Axis {
    Reading reading;
    double low = 0, high = 0;
};

enum class ElementKind { Static, Icon, Needle, Strip };

struct Element {
    std::string name;  // the record's name in the generated source
    int line = 0;
    ElementKind kind = ElementKind::Static;
    std::string parent;  // empty for the face
    std::uint32_t bitmapId = 0;
    unsigned depth = 24;  // 24, or 8 with a palette
    std::vector<PictureFile> pictures;  // static, needle: one; icon: a frame each; strip: the strip, its window
    std::int32_t x = 0, y = 0;          // a needle's turning point on the face
    int positionLine = 0;               // where x, y are given; 0 where they are not
    std::int32_t pivotX = 0, pivotY = 0;
    std::uint32_t imageFlags = 0x83;
    std::vector<Failure> failures;
    Reading reading;                        // icon, needle
    std::vector<ScalePoint> scale;          // needle
    std::optional<Axis> xAxis, yAxis;       // strip
};

struct Area {
    int line = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    int boxLine = 0;  // where they are given
    std::int32_t cursor = 5;
    std::uint32_t event = 0;
    std::uint32_t value = 0;
    std::string sound;  // played when clicked, or empty
};

struct Description {
    std::filesystem::path file;  // as given, for messages
    std::string gauge;
    bool soundLibrary = false;
    std::string tooltip;
    std::vector<std::uint32_t> variables;  // free-standing, refreshed in this order
    std::vector<Element> elements;         // the face first, then in the order described
    std::vector<Area> areas;

    std::filesystem::path folder() const { return file.parent_path(); }
    // "oil_temp.toml:12: " and the message.
    [[noreturn]] void fail(int line, const std::string& message) const;
};

// Reads and checks the description's own text; throws DescriptionError.
Description readDescription(const std::filesystem::path& file);

}  // namespace host::making
