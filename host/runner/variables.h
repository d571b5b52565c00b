// The host's variables, token → value, as gauges read them. Variables belong
// to a panel: every gauge placed on it shares one set.
#pragma once

#include <cstdint>
#include <map>

namespace host {

class Variables {
public:
    double get(std::uint32_t token) const {
        const auto found = values_.find(token);
        return found == values_.end() ? 0.0 : found->second;
    }
    void set(std::uint32_t token, double value) { values_[token] = value; }
    const std::map<std::uint32_t, double>& values() const { return values_; }

private:
    std::map<std::uint32_t, double> values_;
};

}  // namespace host
