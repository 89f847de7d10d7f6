// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lang/TextCapacity.h"

#include "core/lang/TextEncoding.h"

namespace zarn {

std::string cutToCapacity(std::string_view text, size_t capacity) {
    size_t i = 0;
    size_t characters = 0;
    while (i < text.size() && characters < capacity) {
        // A byte that starts no UTF-8 sequence is a character of its own (a code-page text).
        const size_t length = utf8SequenceLength(text, i);
        i += length == 0 ? 1 : length;
        ++characters;
    }
    return std::string(text.substr(0, i));
}

} // namespace zarn
