// SPDX-License-Identifier: GPL-3.0-or-later
// How a structure file stores a cell or a node line: a CR inside it is the byte 0x02, and a
// line feed cannot be stored at all. Every results cell of a file goes through these copies,
// so they work on whole words (integers, or vectors of sixteen bytes): in each word the bytes
// equal to one value are found without a branch, and exactly those are changed.
#pragma once

#include "core/base/TextRoutines.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarn::structfile {

inline constexpr char StoredCR = '\x02';

namespace detail {

// 0x01 in each byte of `word` equal to `c`, 0x00 in the others.
template <typename Word>
Word bytesEqual(Word word, char c) {
    constexpr Word Ones = static_cast<Word>(~Word{0}) / 0xff;
    constexpr Word Low7 = Ones * 0x7f;
    const Word x = static_cast<Word>(word ^ (Ones * static_cast<uint8_t>(c)));
    return static_cast<Word>(static_cast<Word>(~(((x & Low7) + Low7) | x | Low7)) >> 7);
}

// Applies `change` to the n bytes (n >= sizeof(Word)) word by word, from `from` to `to`. The
// last word ends at the last byte and may overlap the one before: a change that leaves its own
// results alone gives those bytes again, also when `to` is `from`.
template <typename Word, typename Change>
void byWords(char* to, const char* from, size_t n, Change&& change) {
    for (size_t i = 0;; i += sizeof(Word)) {
        if (i + sizeof(Word) > n)
            i = n - sizeof(Word);
        Word word;
        std::memcpy(&word, from + i, sizeof word);
        word = change(word);
        std::memcpy(to + i, &word, sizeof word);
        if (i + sizeof(Word) == n)
            return;
    }
}

// Sixteen bytes as one vector of the processor (SSE2, NEON), which GCC and Clang make of it.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

inline Bytes16 bytesEqual(Bytes16 word, char c) {
    return static_cast<Bytes16>(word == static_cast<uint8_t>(c)) & 1;
}

// Applies `change(word)` (a template over the word type) in the widest words that fit.
template <typename Change>
void byBytes(char* to, const char* from, size_t n, Change&& change) {
    if (n >= 16)
        byWords<Bytes16>(to, from, n, change);
    else if (n >= 8)
        byWords<uint64_t>(to, from, n, change);
    else if (n >= 4)
        byWords<uint32_t>(to, from, n, change);
    else if (n >= 2)
        byWords<uint16_t>(to, from, n, change);
    else if (n == 1)
        byWords<uint8_t>(to, from, n, change);
}

inline constexpr uint8_t Step = static_cast<uint8_t>(text::CR - StoredCR);

} // namespace detail

// Copies n stored bytes as text (0x02 becomes CR); `to` may be `from`.
inline void storedToText(char* to, const char* from, size_t n) {
    detail::byBytes(to, from, n, []<typename Word>(Word word) {
        return static_cast<Word>(word + detail::bytesEqual(word, StoredCR) * detail::Step);
    });
}

// Copies n bytes of text as stored (CR becomes 0x02); `to` may be `from`. True when the text
// holds a line feed, which the caller must drop.
inline bool textToStored(char* to, const char* from, size_t n) {
    uint64_t lineFeeds = 0;
    detail::byBytes(to, from, n, [&lineFeeds]<typename Word>(Word word) {
        const Word found = detail::bytesEqual(word, '\n');
        if constexpr (sizeof(Word) == 16) {
            uint64_t halves[2];
            std::memcpy(halves, &found, sizeof halves);
            lineFeeds |= halves[0] | halves[1];
        } else {
            lineFeeds |= found;
        }
        return static_cast<Word>(word - detail::bytesEqual(word, text::CR) * detail::Step);
    });
    return lineFeeds != 0;
}

} // namespace zarn::structfile
