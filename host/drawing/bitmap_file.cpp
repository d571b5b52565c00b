#include "host/drawing/bitmap_file.h"

#include <fstream>
#include <vector>

#include "host/drawing/bitmap.h"
#include "host/reader/load_error.h"

namespace host {
namespace {

constexpr std::size_t kFileHeaderSize = 14;  // "BM", file size, two reserved words, where the rows start

}  // namespace

Image decodeBitmapFile(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        throw LoadError(name + ": not a bitmap file (no BM signature)");
    const std::size_t rowsAt = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | std::size_t(bytes[13]) << 24;
    if (rowsAt < kFileHeaderSize)
        throw LoadError(name + ": rows at " + std::to_string(rowsAt) + ", inside the file header");
    return decodeBitmap(bytes.subspan(kFileHeaderSize), name, rowsAt - kFileHeaderSize);
}

Image readBitmapFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) throw LoadError(name + ": cannot read: " + error.message());
    if (size > kMaxBitmapFileSize)
        throw LoadError(name + ": " + std::to_string(size) + " bytes, larger than a background can be (" +
                        std::to_string(kMaxBitmapFileSize >> 20) + " MiB)");
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw LoadError(name + ": cannot read");
    return decodeBitmapFile(bytes, name);
}

}  // namespace host
