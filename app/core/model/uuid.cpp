#include "app/core/model/uuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace novra {

namespace {

// Bumped in a forked child, so that it never hands out the bytes its parent buffered too.
std::atomic<unsigned> forkGeneration{0};

void fillRandom(std::uint8_t* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // getrandom cannot fail otherwise on a current kernel; random_device is the fallback if it ever does.
        std::random_device device;
        for (; filled < size; ++filled) bytes[filled] = static_cast<std::uint8_t>(device());
    }
}

// Random bytes fetched from the kernel a page at a time per thread: a scan gives every file it lists an
// id, and one system call per id cost more than the rest of the id's work.
class RandomBytes {
public:
    void take(std::uint8_t* out, std::size_t size) {
        static const bool forkWatched = [] {
            return pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1); }) == 0;
        }();
        const unsigned generation = forkGeneration.load();
        if (!forkWatched || generation != generation_) {
            used_ = buffer_.size();
            generation_ = generation;
        }
        if (buffer_.size() - used_ < size) {
            fillRandom(buffer_.data(), buffer_.size());
            used_ = 0;
        }
        std::memcpy(out, buffer_.data() + used_, size);
        // Handed out once only.
        std::memset(buffer_.data() + used_, 0, size);
        used_ += size;
    }

private:
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t used_ = buffer_.size();
    unsigned generation_ = 0;
};

}  // namespace

Uuid Uuid::random() {
    thread_local RandomBytes source;
    Uuid uuid;
    source.take(uuid.bytes_.data(), uuid.bytes_.size());
    uuid.bytes_[6] = static_cast<std::uint8_t>((uuid.bytes_[6] & 0x0F) | 0x40);
    uuid.bytes_[8] = static_cast<std::uint8_t>((uuid.bytes_[8] & 0x3F) | 0x80);
    return uuid;
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = nibble(text[i]);
        int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        uuid.bytes_[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace novra

std::size_t std::hash<novra::Uuid>::operator()(const novra::Uuid& uuid) const noexcept {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, uuid.bytes().data(), 8);
    std::memcpy(&b, uuid.bytes().data() + 8, 8);
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
