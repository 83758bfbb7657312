#include "core/gateway/GatewayTokens.h"

#include "base/Base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace corvelane::GatewayTokens {

std::optional<std::string> newToken() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    std::string token =
        std::string(kTokenPrefix) + Base64::encode(bytes.data(), bytes.size(), Base64::Form::urlUnpadded);
    // The random bytes are a secret as much as the token is.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return token;
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        // SHA-256 over memory has no failure mode short of a broken library.
        throw std::runtime_error("SHA-256 digest failed.");
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace corvelane::GatewayTokens
