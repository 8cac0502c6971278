#pragma once
// A random (version 4) UUID with its canonical text form, as the history stores it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

class Uuid {
public:
    // A fresh random UUID.
    static Uuid random();
    // Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either letter case; anything else gives no value.
    static std::optional<Uuid> fromString(std::string_view text);

    // Canonical form in upper case, 36 characters.
    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Uuid() = default;
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace novra

template <>
struct std::hash<novra::Uuid> {
    std::size_t operator()(const novra::Uuid& uuid) const noexcept;
};
