/*
 * Splits a bitmap file into its file header and the bitmap behind it, so that decodeBitmap serves
 * files as well as gauge resources.
 */
#include "host/drawing/bitmap_file.h"

#include <vector>

#include "host/drawing/bitmap.h"
#include "host/reader/load_error.h"
#include "host/reader/user_file.h"

namespace host {
namespace {

constexpr std::size_t kFileHeaderSize = 14;  // "BM", file size, two reserved words, where the rows start

}  // namespace

BitmapFileParts bitmapFileParts(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        throw LoadError(name + ": not a bitmap file (no BM signature)");
    // Stored lowest byte first. The top byte is widened before its shift, since 128 or more would
    // overflow an int.
    const std::size_t rowsAt = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | std::size_t(bytes[13]) << 24;
    if (rowsAt < kFileHeaderSize)
        throw LoadError(name + ": rows at " + std::to_string(rowsAt) + ", inside the file header");
    // The file counts from its own start, the decoder from the end of the file header: rows at 54
    // become rows at 40.
    return {bytes.subspan(kFileHeaderSize), rowsAt - kFileHeaderSize};
}

Image decodeBitmapFile(std::span<const std::uint8_t> bytes, const std::string& name) {
    const BitmapFileParts parts = bitmapFileParts(bytes, name);
    return decodeBitmap(parts.dib, name, parts.pixelStart);
}

Image readBitmapFile(const std::filesystem::path& file) {
    // A file that cannot be read is reported as a LoadError too, like one that cannot be decoded.
    try {
        const std::string bytes = readUserFile(file, "background", kMaxBitmapFileSize);
        return decodeBitmapFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, file.string());
    } catch (const UnreadableFile& unreadable) {
        throw LoadError(unreadable.what());
    }
}

}  // namespace host
