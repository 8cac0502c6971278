#include "app/engines/duplicates/sha256_state.h"

#include <openssl/evp.h>

namespace novra {

namespace {

// Fetched once for the process: looking the algorithm up again for every small file costs more than
// digesting it.
const EVP_MD* sha256() {
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

}  // namespace

Sha256State::Sha256State() : context_(EVP_MD_CTX_new()), usable_(false) { reset(); }

Sha256State::~Sha256State() { EVP_MD_CTX_free(context_); }

bool Sha256State::reset() {
    usable_ = context_ && sha256() && EVP_DigestInit_ex(context_, sha256(), nullptr) == 1;
    return usable_;
}

bool Sha256State::copyFrom(const Sha256State& other) {
    usable_ = context_ && other.usable_ && EVP_MD_CTX_copy_ex(context_, other.context_) == 1;
    return usable_;
}

bool Sha256State::update(const void* data, std::size_t size) {
    usable_ = usable_ && EVP_DigestUpdate(context_, data, size) == 1;
    return usable_;
}

std::optional<Sha256Digest> Sha256State::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    const bool done =
        usable_ && EVP_DigestFinal_ex(context_, digest.data(), &length) == 1 && length == digest.size();
    usable_ = false;
    if (!done) return std::nullopt;
    return digest;
}

}  // namespace novra
