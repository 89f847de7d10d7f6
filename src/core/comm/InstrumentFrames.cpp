// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/InstrumentFrames.h"

#include <stdexcept>

namespace zarn::frames {

namespace {

bool startsWith(std::string_view bytes, std::string_view header) {
    return bytes.size() >= header.size() && bytes.substr(0, header.size()) == header;
}

int byteAt(std::string_view bytes, size_t i) {
    return static_cast<uint8_t>(bytes[i]);
}

} // namespace

// Checks the header before the length, so a short frame that starts wrongly gives AckWrongHeader
// rather than AckIncomplete. The status is byte 4, after the three header bytes and one filler
// byte.
int ackResult(std::string_view bytes) {
    if (!startsWith(bytes, AckHeader))
        return AckWrongHeader;
    if (bytes.size() < static_cast<size_t>(AckSize))
        return AckIncomplete;
    return byteAt(bytes, 4);
}

// The count is big-endian in bytes 4 and 5. For example, "SNU" 00 01 2C gives 1 * 256 + 44 = 300.
// A short frame or a wrong header gives 0, the same as an empty store.
int countFromFrame(std::string_view bytes) {
    if (bytes.size() < static_cast<size_t>(CountSize) || !startsWith(bytes, CountHeader))
        return 0;
    return byteAt(bytes, 4) * 256 + byteAt(bytes, 5);
}

// The length is big-endian in bytes 3 and 4, right after the header. For example, 01 90 announces
// 400 bytes of payload.
std::optional<int> identificationLength(std::string_view header) {
    if (header.size() < static_cast<size_t>(IdentificationHeaderSize) ||
        !startsWith(header, IdentificationHeader))
        return std::nullopt;
    return byteAt(header, 3) * 256 + byteAt(header, 4);
}

// A single byte follows the header, so a record payload is at most 255 bytes.
std::optional<int> recordLength(std::string_view header) {
    if (header.size() < static_cast<size_t>(RecordHeaderSize) || !startsWith(header, RecordHeader))
        return std::nullopt;
    return byteAt(header, 3);
}

// Builds header, a zero filler and the status, which is five bytes (AckSize), with the status at
// index 4 where ackResult reads it.
std::string ackFrame(uint8_t status) {
    std::string f(AckHeader);
    f += '\0';
    f += static_cast<char>(status);
    return f;
}

// High byte first. For example, 300 becomes 01 2C, which countFromFrame reads back as 300.
std::string countFrame(uint16_t count) {
    std::string f(CountHeader);
    f += '\0';
    f += static_cast<char>(count >> 8);
    f += static_cast<char>(count & 0xFF);
    return f;
}

// Throws before building anything, since the two length bytes could not hold a longer payload.
std::string identificationFrame(std::string_view payload) {
    if (payload.size() > 0xFFFF)
        throw std::length_error("identification payload longer than 65535 bytes");
    std::string f(IdentificationHeader);
    f += static_cast<char>(payload.size() >> 8);
    f += static_cast<char>(payload.size() & 0xFF);
    f += payload;
    return f;
}

// The single length byte caps the payload at 255. A longer one throws rather than being cut.
std::string recordFrame(std::string_view payload) {
    if (payload.size() > 0xFF)
        throw std::length_error("record payload longer than 255 bytes");
    std::string f(RecordHeader);
    f += static_cast<char>(payload.size());
    f += payload;
    return f;
}

} // namespace zarn::frames
