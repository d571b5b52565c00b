/*
 * Turns the pictures a description names into one list of bitmaps, in the order of its elements.
 * Each file passes the checks of its path, its sides and the running pixel total before it is
 * decoded. An element's pictures are then compared with its first one, and positions and click
 * areas are held against the face last, when its size is known. A mistake ends the reading by an
 * exception, so a caller never gets a partial list.
 */
#include "host/making/art.h"

#include <string>

#include "host/reader/text.h"

namespace host::making {
namespace {

// Takes whatever has a width and a height, so a message can give the size of a PictureBytes before
// decoding and of an Image after it.
template <typename Sized>
std::string size(const Sized& picture) {
    return std::to_string(picture.width) + " x " + std::to_string(picture.height);
}

// 64-bit coordinates let a caller pass the sum of a position and a size without overflow. On a
// face 100 wide, x = 99 is on it and x = 100 is off.
bool onFace(const Image& face, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < face.width && y < face.height;
}

// The picture's file once links are followed, which must lie in the
// description's folder, read with its size checked; nothing is decoded.
PictureBytes readWithin(const Description& description, const PictureFile& file) {
    namespace fs = std::filesystem;
    const fs::path given = description.folder() / file.path;
    PictureBytes bytes;
    try {
        std::error_code ignored, error;
        // A description given by its bare file name has an empty folder, which canonical() cannot
        // resolve, hence ".". Both paths are made canonical because the comparison below only
        // looks at their text.
        const fs::path folder = fs::canonical(description.folder().empty() ? "." : description.folder(), ignored);
        fs::path resolved = fs::canonical(given, error);
        if (error) resolved = given;  // not there: said as such when it is read
        const fs::path inside = resolved.lexically_relative(folder);
        // With the folder /g, /g/art/a.png becomes art/a.png and passes, while /other/a.png
        // becomes ../other/a.png and is refused. An empty result means that no relative path
        // exists, as between two drives.
        if (!error && (inside.empty() || *inside.begin() == ".."))
            description.fail(file.line, "'" + printable(file.path.string()) +
                                            "' leads out of the description's folder, to " +
                                            printable(resolved.string(), 200) + ": keep the pictures inside it");
        bytes = readPictureFile(resolved, given.string());
    } catch (const DescriptionError&) {
        // The failure raised above already carries its file and line; the handler below would put
        // them in front a second time.
        throw;
    } catch (const std::exception& error) {
        description.fail(file.line, error.what());
    }
    if (bytes.width > kMostPictureSide || bytes.height > kMostPictureSide)
        description.fail(file.line, given.string() + " is " + size(bytes) + " pixels: a gauge's picture is at most " +
                                        std::to_string(kMostPictureSide) + " pixels a side");
    return bytes;
}

// Needs at least one picture, and the same order in both lists: k finds the image in one and its
// line in the other.
void checkSizes(const Description& description, const Element& element, const std::vector<Bitmap>& pictures) {
    const Image& first = pictures.front().picture.image;
    for (std::size_t k = 1; k < pictures.size(); ++k) {
        const Image& other = pictures[k].picture.image;
        const int line = element.pictures[k].line;
        if (element.kind == ElementKind::Icon && (other.width != first.width || other.height != first.height))
            description.fail(line, "frame " + std::to_string(k) + " of " + element.name + " is " + size(other) +
                                       ", frame 0 " + size(first) + ": an icon's frames are of one size");
        // Picture 0 is the strip and picture 1 its window. Equal sizes pass; a 200 x 50 strip with
        // a 60 x 60 window fails on its height.
        if (element.kind == ElementKind::Strip && (other.width > first.width || other.height > first.height))
            description.fail(line, "the strip of " + element.name + ", " + size(first) +
                                       ", is smaller than its window, " + size(other) + ": it must cover the window");
    }
}

void checkPlaces(const Description& description, const Image& face) {
    const std::string faceSize = "the face, " + size(face);
    // Element 0 is the face itself, so the check starts after it.
    for (std::size_t i = 1; i < description.elements.size(); ++i) {
        const Element& element = description.elements[i];
        const int line = element.positionLine > 0 ? element.positionLine : element.line;
        if (!onFace(face, element.x, element.y))
            description.fail(line, element.name + " at (" + std::to_string(element.x) + ", " +
                                       std::to_string(element.y) + ") lies off " + faceSize);
    }
    for (std::size_t i = 0; i < description.areas.size(); ++i) {
        const Area& area = description.areas[i];
        // The far corner is the last pixel covered: a box at x = 90, 10 wide, ends at 99 and just
        // fits a face 100 wide.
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
    std::int64_t pixels = 0;
    for (const Element& element : description.elements) {
        std::vector<Bitmap> pictures;
        for (std::size_t k = 0; k < element.pictures.size(); ++k) {
            const PictureFile& file = element.pictures[k];
            const PictureBytes bytes = readWithin(description, file);
            pixels += std::int64_t(bytes.width) * bytes.height;
            // The total runs across all elements, the face included, and the line blamed is that
            // of the picture that crosses the limit. A single 1024 x 1024 picture reaches it
            // exactly and still passes.
            if (pixels > kMostDescriptionPixels)
                description.fail(file.line, "the pictures so far come to " + std::to_string(pixels) +
                                                " pixels, more than a gauge's pictures can together (" +
                                                std::to_string(kMostDescriptionPixels) + ")");
            try {
                const bool overlay = &element != &description.elements.front();
                // Picture k is numbered k above its element's number, the same sum numberBitmaps
                // tested for clashes.
                pictures.push_back({element.bitmapId + std::uint32_t(k), element.depth, decodePicture(bytes, overlay)});
            } catch (const std::exception& error) {
                description.fail(file.line, error.what());
            }
        }
        checkSizes(description, element, pictures);
        art.insert(art.end(), pictures.begin(), pictures.end());
    }
    // The face comes first and has one picture, so the first bitmap is the face's.
    checkPlaces(description, art.front().picture.image);
    return art;
}

}  // namespace host::making
