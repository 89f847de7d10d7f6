// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/structfile/StructChecksum.h"

#include "core/base/TextRoutines.h"

namespace zarn {

int32_t structureChecksum(int32_t family, std::string_view identificationCell) {
    const std::string field4 = text::field(identificationCell, 4, text::CR);
    const uint32_t f = static_cast<uint32_t>(family);
    // Unsigned 32-bit arithmetic wraps instead of overflowing; family 16 gives 23 * 1233678 + 13 +
    // 16 = 28374623.
    uint32_t sum = (f + 7u) * 1233678u + 13u + f;
    uint32_t k = 1;
    // Bytes count as 0..255 and weights start at 1.
    for (unsigned char b : field4)
        sum += k++ * b;
    return static_cast<int32_t>(sum);
}

} // namespace zarn
