// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace zarn::archive {

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any failure of EVP_Digest, or a digest other than 32 bytes, throws rather than yield a short
    // or wrong name.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        throw std::runtime_error("SHA-256 is not available from libcrypto");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    // Each byte becomes two digits, high nibble first: 0xa3 gives "a3", so 32 bytes give 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace zarn::archive
