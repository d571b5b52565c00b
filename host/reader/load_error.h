// How a module that cannot be read is reported.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// One line naming the file as given, what is wrong and where.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(std::string_view file, const std::string& message) {
    throw LoadError(std::string(file) + ": " + message);
}

}  // namespace host
