#pragma once
// Feeds values one after another into a running hash, so that field order matters.

#include <cstddef>
#include <functional>

namespace novra {

class Hasher {
public:
    template <typename T>
    Hasher& combine(const T& value) {
        state_ ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ULL + (state_ << 6) + (state_ >> 2);
        return *this;
    }
    std::size_t finalize() const { return state_; }

private:
    std::size_t state_ = 0;
};

}  // namespace novra
