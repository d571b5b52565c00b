/*
 * Turns finished pictures into numbered bitmap files, one folder to a gauge. Making a GaugeArt
 * creates its folder and empties it of old bitmaps, so it must come before the first write, and a
 * second one for the same name would delete what the first wrote.
 */
#include "output.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "bmp.hpp"
#include "palette.hpp"

namespace {

// A failed open also ends in the throw: it sets the stream's fail state, which the write leaves
// set.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

GaugeArt::GaugeArt(const std::filesystem::path& root, const std::string& name, Numbering numbering)
    : directory_(root / name), numbering_(numbering) {
    // The generator owns these folders: bitmaps it no longer draws must not linger.
    std::filesystem::create_directories(directory_);
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
        if (entry.path().extension() == ".bmp") std::filesystem::remove(entry.path());
}

// Id 2003 becomes 2003.bmp in decimal and 0x7d3.bmp in hex.
std::filesystem::path GaugeArt::file(unsigned id) const {
    char name[32];
    std::snprintf(name, sizeof name, numbering_ == Numbering::hex ? "0x%x.bmp" : "%u.bmp", id);
    return directory_ / name;
}

void GaugeArt::write24(unsigned id, const Image& image) const { writeFile(file(id), encodeBmp(image)); }

void GaugeArt::write8(unsigned id, const Image& image) const { writeFile(file(id), encodeBmp(quantise(image))); }
