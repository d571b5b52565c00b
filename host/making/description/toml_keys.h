// The keys of one TOML table as a description reads them: each taken once, by
// its type, every error at the line of the value or key it is about; a key left
// over when the table is done is an error, never silently ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "host/making/description/description.h"

namespace host::making {

inline constexpr std::int64_t kMaxU32 = 0xffffffff;

int lineOf(const toml::node& node);

class Keys {
public:
    // `what` names the table in messages: "the face", "element 'needle'", "area 2".
    Keys(const Description& description, const toml::table& table, std::string what);

    const Description& description() const { return description_; }
    const std::string& what() const { return what_; }
    int line() const { return lineOf(table_); }

    // The value of the key, or null when the table lacks it; marks it taken.
    const toml::node* take(std::string_view key);
    const toml::node& need(std::string_view key);  // an error when missing

    // Every key not taken is an error naming it and the keys this table takes.
    void finish(std::initializer_list<std::string_view> known) const;

    [[noreturn]] void fail(const toml::node& node, const std::string& message) const {
        description_.fail(lineOf(node), message);
    }

    // Values of one type, each with the key's name in the message when it is not.
    std::string text(const toml::node& node, std::string_view key) const;
    // Text that becomes a C string in the plug-in: 1 to 200 printable ASCII characters.
    std::string plainText(const toml::node& node, std::string_view key) const;
    bool boolean(const toml::node& node, std::string_view key) const;
    std::int64_t integer(const toml::node& node, std::string_view key, std::int64_t low, std::int64_t high) const;
    double number(const toml::node& node, std::string_view key) const;
    const toml::array& array(const toml::node& node, std::string_view key, std::size_t low, std::size_t high) const;
    const toml::table& table(const toml::node& node, std::string_view key) const;
    // An array of `count` integers within [low, high], such as a position or a box.
    std::vector<std::int32_t> integers(const toml::node& node, std::string_view key, std::size_t count,
                                       std::int64_t low, std::int64_t high) const;

private:
    const Description& description_;
    const toml::table& table_;
    std::string what_;
    std::vector<std::string> taken_;
};

}  // namespace host::making
