// Text from a user in the files panelhost writes for the gauge kit to build
// (the plug-in's C++ source, CMakeLists.txt) and in the paths it hands the
// build: each written as the language holds it, or refused, so that no name,
// string or path can end its place early and be read as code.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host::making {

// A C++ string literal holding `text` byte for byte: a quote, backslash or
// question mark escaped (so no ??/ reads as a trigraph), every byte but
// printable ASCII as a three-digit octal escape.
std::string cppString(std::string_view text);

// `text` as it may stand in a line comment of C++ or CMake: printable ASCII,
// with a backslash, a question mark and every other byte written \xNN, so the
// comment can neither end early nor run on into the next line.
std::string commentText(std::string_view text);

// A CMake quoted argument holding `text`: a backslash, quote or `$` escaped,
// a newline, return or tab as \n, \r, \t. Throws std::invalid_argument for
// another control character, which CMake cannot hold.
std::string cmakeQuoted(std::string_view text);

// The gauge kit's build hands folder paths to tools that read them as shell
// words and as CMake code: why `folder` cannot be one ("/tmp/a(b: the gauge
// kit cannot build in a folder whose path holds '('"), or empty when it can.
std::string kitPathProblem(const std::filesystem::path& folder);

}  // namespace host::making
