/*
 * Puts outside text into generated C++ and CMake, a byte at a time and without regard to its
 * encoding. The three writers escape what their target would misread, and cmakeQuoted() throws
 * where it has no escape; kitPathProblem() changes nothing and only reports.
 */
#include "host/making/generated_text.h"

#include <algorithm>
#include <stdexcept>

#include "host/reader/text.h"

namespace host::making {
namespace {

// Bytes from 0x80 up fail whether char is signed or not: as negative numbers they miss the lower
// bound, otherwise the upper.
bool printableAscii(char c) { return c >= 0x20 && c < 0x7f; }

std::string escapedByte(char c, int base) {
    const auto byte = static_cast<unsigned char>(c);
    constexpr std::string_view kDigits = "0123456789abcdef";
    // A newline becomes \012 here and \x0a below. An octal escape ends after three digits, so a
    // digit that follows in the text is not drawn into it.
    if (base == 8) return {'\\', kDigits[byte >> 6], kDigits[byte >> 3 & 7], kDigits[byte & 7]};
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xf]};
}

// What a folder handed to the kit's build may hold besides letters, digits and
// bytes of non-ASCII characters: none of these means anything to a shell, to
// make or to CMake.
constexpr std::string_view kPathPunctuation = " /._-+,=%~#@";

}  // namespace

std::string cppString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '?') out += {'\\', c};
        else if (printableAscii(c)) out += c;
        else out += escapedByte(c, 8);
    }
    return out + "\"";
}

std::string commentText(std::string_view text) {
    std::string out;
    for (const char c : text)
        out += printableAscii(c) && c != '\\' && c != '?' ? std::string(1, c) : escapedByte(c, 16);
    return out;
}

std::string cmakeQuoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '$') out += {'\\', c};
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if ((c >= 0 && c < 0x20) || c == 0x7f) throw std::invalid_argument("a control character in CMake text");
        else out += c;
    }
    return out + "\"";
}

std::string kitPathProblem(const std::filesystem::path& folder) {
    const std::string path = folder.string();
    const auto taken = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c & 0x80) != 0 ||
               kPathPunctuation.find(c) != std::string_view::npos;
    };
    const auto refused = std::ranges::find_if_not(path, taken);
    if (refused == path.end()) return {};
    std::string punctuation;
    // Skips the leading space, which the message names in words.
    for (const char c : kPathPunctuation.substr(1)) punctuation += std::string(" ") + c;
    return printable(path, 200) + ": the gauge kit cannot build in a folder whose path holds '" +
           printable({&*refused, 1}) + "': use letters, digits, spaces and" + punctuation;
}

}  // namespace host::making
