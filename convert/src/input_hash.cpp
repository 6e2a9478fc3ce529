/*
 * Feeds an OpenSSL SHA-256 context with the contiguous prefix of the input: offer() extends it and
 * hex() finalizes it.
 */
#include "input_hash.h"

#include <openssl/evp.h>

#include <new>

namespace kq::convert::detail {

struct InputHash::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

InputHash::InputHash() : context_(std::make_unique<Context>()) {
    if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

// Defined here because unique_ptr needs the complete Context to delete it.
InputHash::~InputHash() = default;

void InputHash::offer(uint64_t offset, const void* bytes, std::size_t size) {
    if (offset > hashed_ || offset + size <= hashed_) return;
    // With 100 bytes hashed, 80 bytes offered at 60 skip 40, add 40 and move hashed_ to 140.
    const auto skip = std::size_t(hashed_ - offset);
    EVP_DigestUpdate(context_->md, static_cast<const unsigned char*>(bytes) + skip, size - skip);
    hashed_ = offset + size;
}

std::string InputHash::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: 0x3a gives "3a".
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return out;
}

} // namespace kq::convert::detail
