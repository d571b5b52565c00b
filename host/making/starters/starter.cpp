/*
 * Fills in a starter's text in one pass from left to right, copying plain text and swapping each
 * placeholder for its field's value. A mistake in the text is a programming error and throws
 * std::logic_error.
 */
#include "host/making/starters/starter.h"

#include <algorithm>
#include <stdexcept>

namespace host::making::starters {

std::string fillIn(std::string_view text, const Fields& fields) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('@', at);
        if (open == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        const std::size_t close = text.find('@', open + 1);
        if (close == std::string_view::npos) throw std::logic_error("a starter's text has an unclosed @");
        const std::string_view key = text.substr(open + 1, close - open - 1);
        const auto field = std::ranges::find(fields, key, &Fields::value_type::first);
        if (field == fields.end()) throw std::logic_error("a starter's text names no field " + std::string(key));
        out += text.substr(at, open - at);
        // The value is appended without being searched, so an @ inside it, as in a folder's name,
        // stays as it is.
        out += field->second;
        at = close + 1;
    }
    return out;
}

}  // namespace host::making::starters
