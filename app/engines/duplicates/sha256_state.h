#pragma once
// A running SHA-256 computation that can be copied mid-way, so that contents sharing a prefix share the
// work of digesting it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct evp_md_ctx_st;

namespace novra {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256State {
public:
    Sha256State();  // ready to digest
    ~Sha256State();
    Sha256State(const Sha256State&) = delete;
    Sha256State& operator=(const Sha256State&) = delete;

    // Starts over with nothing digested. False when the library refused.
    bool reset();
    // Makes this state the same as `other`, bytes digested so far included.
    bool copyFrom(const Sha256State& other);
    bool update(const void* data, std::size_t size);
    // The digest of everything fed since the last reset; the state must be reset before it is fed again.
    std::optional<Sha256Digest> finish();

private:
    evp_md_ctx_st* context_;
    bool usable_;
};

}  // namespace novra
