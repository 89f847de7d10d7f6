// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fixture.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zarnsim {

namespace {

using nlohmann::json;

// Turns hex text into bytes, two digits per byte with the first as the high half. Spaces and
// colons between digits are skipped, so "0A:1b" and "0a1B" both give the bytes 0x0A, 0x1B. Any
// other character, or a digit left without a partner at the end, throws runtime_error quoting the
// whole text.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    // -1 while no half-byte is pending; otherwise the first digit of the current pair, kept until
    // the second one arrives.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == ':')
            continue;
        else
            throw std::runtime_error("not a hex digit in \"" + hex + "\"");
        if (high < 0) {
            high = v;
        } else {
            // For "4f": high is 4, then v is 15, giving 4*16+15 = 79.
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0)
        throw std::runtime_error("odd number of hex digits in \"" + hex + "\"");
    return bytes;
}

// Reads an optional integer field. An absent key returns `fallback` unchecked. A present value is
// read as long and must lie in [min, max] before it is narrowed to T, so 300 given for a uint8_t
// throws instead of wrapping to 44. A value of another JSON type throws a json exception, which
// parseFixture rewords.
template <typename T>
T number(const json& j, const char* key, long min, long max, T fallback) {
    if (!j.contains(key))
        return fallback;
    const long v = j.at(key).get<long>();
    if (v < min || v > max)
        throw std::runtime_error(std::string(key) + " out of range: " + std::to_string(v));
    return static_cast<T>(v);
}

// A record is either raw bytes from payload_hex, or is built by zarn::recordPayload from block and
// element (default 1 each), function (default 0) and the items. Both paths refuse a payload longer
// than 255 bytes.
std::string record(const json& r) {
    if (r.contains("payload_hex")) {
        auto bytes = fromHex(r.at("payload_hex").get<std::string>());
        if (bytes.size() > 255)
            throw std::runtime_error("a record payload holds at most 255 bytes");
        return bytes;
    }
    std::vector<zarn::SimulatedItem> items;
    for (const auto& i : r.value("items", json::array())) {
        zarn::SimulatedItem item;
        const auto letter = i.at("letter").get<std::string>();
        // The letter is counted in bytes, so a letter that takes two UTF-8 bytes is refused here
        // as well.
        if (letter.size() != 1)
            throw std::runtime_error("an item letter is one character: \"" + letter + "\"");
        item.letter = letter[0];
        item.quantity = number<uint8_t>(i, "quantity", 0, 255, 0);
        item.unit = number<uint8_t>(i, "unit", 0, 255, 0);
        item.text = i.value("text", "");
        items.push_back(std::move(item));
    }
    auto payload = zarn::recordPayload(number<uint16_t>(r, "block", 0, 65535, 1),
                                       number<uint16_t>(r, "element", 0, 65535, 1),
                                       number<uint8_t>(r, "function", 0, 255, 0), items);
    if (payload.size() > 255)
        throw std::runtime_error("a record payload holds at most 255 bytes");
    return payload;
}

} // namespace

// Takes the identification from the first source present: raw identification_hex, else strings and
// type_code (type_code defaults to 16), else the default payload. Records are then built in the
// order given. json exceptions (bad syntax, wrong types, a missing "letter") come out as
// runtime_error prefixed "fixture: ". The helpers' own runtime_errors pass through unchanged.
zarn::SimulatorData parseFixture(const std::string& text) {
    try {
        const json j = json::parse(text);
        zarn::SimulatorData data;
        if (j.contains("identification_hex")) {
            data.identification = fromHex(j.at("identification_hex").get<std::string>());
        } else if (j.contains("strings") || j.contains("type_code")) {
            const auto strings = j.value("strings", std::vector<std::string>{});
            // At most 10 strings are accepted; more are refused before any payload is built.
            if (strings.size() > 10)
                throw std::runtime_error("an instrument has at most 10 identification strings");
            data.identification = zarn::identificationPayload(
                number<uint16_t>(j, "type_code", 0, 65535, 16), strings);
        } else {
            data.identification = zarn::defaultIdentificationPayload();
        }
        // The 65535-byte bound applies to every source, raw hex included, so it is checked after
        // the payload is chosen.
        if (data.identification.size() > 65535)
            throw std::runtime_error("the identification holds at most 65535 bytes");
        // No "records" key means an instrument with no records.
        for (const auto& r : j.value("records", json::array()))
            data.records.push_back(record(r));
        return data;
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("fixture: ") + e.what());
    }
}

} // namespace zarnsim
