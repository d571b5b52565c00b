#include "host/making/art.h"

#include <string>

namespace host::making {
namespace {

std::string size(const Image& image) { return std::to_string(image.width) + " x " + std::to_string(image.height); }

bool onFace(const Image& face, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < face.width && y < face.height;
}

void checkSizes(const Description& description, const Element& element, const std::vector<Bitmap>& pictures) {
    const Image& first = pictures.front().picture.image;
    for (std::size_t k = 1; k < pictures.size(); ++k) {
        const Image& other = pictures[k].picture.image;
        const int line = element.pictures[k].line;
        if (element.kind == ElementKind::Icon && (other.width != first.width || other.height != first.height))
            description.fail(line, "frame " + std::to_string(k) + " of " + element.name + " is " + size(other) +
                                       ", frame 0 " + size(first) + ": an icon's frames are of one size");
        if (element.kind == ElementKind::Strip && (other.width > first.width || other.height > first.height))
            description.fail(line, "the strip of " + element.name + ", " + size(first) +
                                       ", is smaller than its window, " + size(other) + ": it must cover the window");
    }
}

void checkPlaces(const Description& description, const Image& face) {
    const std::string faceSize = "the face, " + size(face);
    for (std::size_t i = 1; i < description.elements.size(); ++i) {
        const Element& element = description.elements[i];
        const int line = element.positionLine > 0 ? element.positionLine : element.line;
        if (!onFace(face, element.x, element.y))
            description.fail(line, element.name + " at (" + std::to_string(element.x) + ", " +
                                       std::to_string(element.y) + ") lies off " + faceSize);
    }
    for (std::size_t i = 0; i < description.areas.size(); ++i) {
        const Area& area = description.areas[i];
        if (!onFace(face, area.x, area.y) || !onFace(face, std::int64_t(area.x) + area.width - 1,
                                                     std::int64_t(area.y) + area.height - 1))
            description.fail(area.boxLine, "area " + std::to_string(i + 1) + ", " + std::to_string(area.width) + " x " +
                                            std::to_string(area.height) + " at (" + std::to_string(area.x) + ", " +
                                            std::to_string(area.y) + "), does not lie on " + faceSize);
    }
}

}  // namespace

std::vector<Bitmap> readArt(const Description& description) {
    std::vector<Bitmap> art;
    for (const Element& element : description.elements) {
        std::vector<Bitmap> pictures;
        for (std::size_t k = 0; k < element.pictures.size(); ++k) {
            const PictureFile& file = element.pictures[k];
            try {
                const bool overlay = &element != &description.elements.front();
                pictures.push_back({element.bitmapId + std::uint32_t(k), element.depth,
                                    readPicture(description.folder() / file.path, overlay)});
            } catch (const std::exception& error) {
                description.fail(file.line, error.what());
            }
        }
        checkSizes(description, element, pictures);
        art.insert(art.end(), pictures.begin(), pictures.end());
    }
    checkPlaces(description, art.front().picture.image);
    return art;
}

}  // namespace host::making
