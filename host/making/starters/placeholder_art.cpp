/*
 * Paints simple shapes with softened edges onto an Image and packs an Image into a 24-bit bitmap
 * file. Discs and strokes work out each pixel's distance from the shape's edge, turn it into a
 * coverage and hand it to blend, where all drawing reaches the canvas; boxes and text go there at
 * full coverage. Faces, slots and levers are layers of these shapes, so the order of the calls
 * decides what shows.
 */
#include "host/making/starters/placeholder_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "host/drawing/label.h"

namespace host::making::starters {
namespace {

// `coverage` of the pixel taken by `colour`, 0 to 1.
void blend(Image& canvas, int x, int y, Pixel colour, double coverage) {
    // Pixels off the canvas are dropped here, so shapes may overrun its edges and callers need not
    // clip.
    if (!canvas.contains(x, y) || coverage <= 0) return;
    const double c = std::min(coverage, 1.0);
    Pixel& p = canvas.at(x, y);
    auto mix = [c](std::uint8_t under, std::uint8_t over) {
        return std::uint8_t(std::lround(under + (over - under) * c));
    };
    // A touched pixel becomes opaque, even on a transparent canvas; its colour is mixed with what
    // lay there, so 100 under 200 at a coverage of 0.25 gives 125.
    p = {mix(p.r, colour.r), mix(p.g, colour.g), mix(p.b, colour.b), 255};
}

// A shape's coverage of a pixel whose centre lies `distance` inside its edge.
double coverage(double distance) { return std::clamp(distance + 0.5, 0.0, 1.0); }

double distanceToSegment(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies. Clamping it to 0 to 1 gives strokes
    // round ends, and a segment of no length counts as its start point rather than dividing by
    // zero.
    const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    // Lowest byte first: 0x4d42 in two bytes gives 0x42, 0x4d, the letters "BM".
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xff);
}

}  // namespace

// Pixel centres lie at whole coordinates. A pixel exactly on the edge is half covered, and
// coverage fades out half a pixel beyond it, so the loops go a pixel past the radius to take in
// the soft rim.
void fillDisc(Image& canvas, double x, double y, double radius, Pixel colour) {
    for (int py = int(std::floor(y - radius - 1)); py <= int(std::ceil(y + radius + 1)); ++py)
        for (int px = int(std::floor(x - radius - 1)); px <= int(std::ceil(x + radius + 1)); ++px)
            blend(canvas, px, py, colour, coverage(radius - std::hypot(px - x, py - y)));
}

void drawStroke(Image& canvas, double fromX, double fromY, double toX, double toY, double width, Pixel colour) {
    const double half = width / 2;
    const int top = int(std::floor(std::min(fromY, toY) - half - 1));
    const int bottom = int(std::ceil(std::max(fromY, toY) + half + 1));
    const int left = int(std::floor(std::min(fromX, toX) - half - 1));
    const int right = int(std::ceil(std::max(fromX, toX) + half + 1));
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px)
            blend(canvas, px, py, colour, coverage(half - distanceToSegment(px, py, fromX, fromY, toX, toY)));
}

void fillBox(Image& canvas, int x, int y, int width, int height, Pixel colour) {
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px) blend(canvas, px, py, colour, 1);
}

void drawText(Image& canvas, int x, int y, std::string_view text, int scale, Pixel ink) {
    // The text is drawn small on a sheet of its own, and each ink pixel then becomes a block of
    // scale by scale pixels. (x, y) is the middle of the result: lettering 20 wide at scale 2
    // starts at x - 20.
    constexpr Pixel kPaper{0, 0, 0, 0};  // unlike any ink, which is opaque
    const std::vector<std::string> lines{std::string(text)};
    Image lettering(labelWidth(lines), labelHeight(lines), kPaper);
    drawLabel(lettering, 0, 0, lines, ink, kPaper);
    const int left = x - lettering.width * scale / 2, top = y - lettering.height * scale / 2;
    for (int ly = 0; ly < lettering.height; ++ly)
        for (int lx = 0; lx < lettering.width; ++lx)
            if (lettering.at(lx, ly) == ink) fillBox(canvas, left + lx * scale, top + ly * scale, scale, scale, ink);
}

// The wider stroke leaves a rim of 3 pixels round the inner one, (16 - 10) / 2.
void drawSlot(Image& canvas, int x, int top, int bottom) {
    drawStroke(canvas, x, top, x, bottom, 16, kBezel);
    drawStroke(canvas, x, top, x, bottom, 10, kFace);
}

// With knobY equal to pivotY the arm shrinks to a dot of radius 4, hidden under the knob's 8.
void drawLever(Image& canvas, int x, int pivotY, int knobY) {
    fillDisc(canvas, x, pivotY, 9, kHub);
    drawStroke(canvas, x, pivotY, x, knobY, 8, kMetal);
    fillDisc(canvas, x, knobY, 8, kMarking);
}

Image roundFace(int width, int height, double centreX, double centreY, double radius) {
    Image face(width, height, kPanel);
    fillDisc(face, centreX, centreY, radius, kBezel);
    fillDisc(face, centreX, centreY, radius - 6, kFace);
    return face;
}

std::string encodeBmp(const Image& picture) {
    const auto width = std::uint32_t(picture.width), height = std::uint32_t(picture.height);
    // A row of 90 pixels takes 270 bytes and is padded to 272.
    const std::uint32_t stride = (width * 3 + 3) & ~3u;  // rows are padded to 4 bytes
    constexpr std::uint32_t kHeaders = 14 + 40;
    // Each field's size in bytes and value: the file header, then the info header.
    const std::pair<int, std::uint32_t> headers[] = {
        {2, 0x4d42},                      // "BM"
        {4, kHeaders + stride * height},  // the file's size
        {4, 0},                           // reserved
        {4, kHeaders},                    // where the pixels start
        {4, 40},                          // the info header's size
        {4, width},
        {4, height},  // rows bottom-up
        {2, 1},       // planes
        {2, 24},      // bits per pixel
        {4, 0},       // uncompressed
        {4, stride * height},
        {4, 2835},  // 72 pixels an inch, across and down
        {4, 2835},
        {4, 0},  // no palette
        {4, 0},
    };
    std::string out;
    for (const auto& [bytes, value] : headers) appendLittleEndian(out, value, bytes);
    // A positive height in the header means that the bottom row comes first, so the rows are
    // written from the last up.
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const Pixel& p = picture.at(x, y);
            // The format stores blue, green, red; alpha is not written, so transparency survives
            // only as the pixel's colour.
            out += {char(p.b), char(p.g), char(p.r)};
        }
        // Pads the row with zeros up to the stride on which the header's sizes are based.
        out.resize(rowStart + stride, '\0');
    }
    return out;
}

}  // namespace host::making::starters
