#pragma once

#include <filesystem>
#include <string>

#include "image.hpp"

// Resource numbers are written as the gauges' sources write them: hex for the version-800
// gauges, decimal for the radios.
enum class Numbering { hex, decimal };

// The bitmaps of one deliverable: <out>/<gauge name>/<id>.bmp.
class GaugeArt {
public:
    GaugeArt(const std::filesystem::path& root, const std::string& name, Numbering numbering);

    void write24(unsigned id, const Image& image) const;
    void write8(unsigned id, const Image& image) const;

private:
    std::filesystem::path file(unsigned id) const;

    std::filesystem::path directory_;
    Numbering numbering_;
};

class Output {
public:
    explicit Output(std::filesystem::path root) : root_(std::move(root)) {}
    GaugeArt gauge(const std::string& name, Numbering numbering = Numbering::hex) const {
        return GaugeArt(root_, name, numbering);
    }

private:
    std::filesystem::path root_;
};
