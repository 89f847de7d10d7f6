// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/PrintMargins.h"

#include "core/base/TextRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zarn {

// Keys are listed in MarginSide order (Left 0 .. Bottom 3), so slot i read here is the slot that
// text(side) returns. A missing key gets "2.54".
MarginTexts MarginTexts::load(const PrivateProfile& settings) {
    MarginTexts m;
    for (size_t i = 0; i < Keys.size(); ++i)
        m.texts[i] = settings.read(Section, Keys[i], DefaultText);
    return m;
}

void MarginTexts::save(const PrivateProfile& settings) const {
    for (size_t i = 0; i < Keys.size(); ++i)
        settings.write(Section, Keys[i], texts[i]);
}

// Printing the findings is on by default: a missing key reads as "1". Only a text that trims to
// exactly "0" turns it off, so " 0 " is off and "no" is on.
bool PrintFindingsSetting::load(const PrivateProfile& settings) {
    return text::trim(settings.read(MarginTexts::Section, Key, "1")) != "0";
}

void PrintFindingsSetting::save(const PrivateProfile& settings, bool on) {
    settings.write(MarginTexts::Section, Key, on ? "1" : "0");
}

// Printing the history is off by default: only a text that trims to exactly "1" turns it on, so
// "yes" or "true" leave it off.
bool PrintHistorySetting::load(const PrivateProfile& settings) {
    return text::trim(settings.read(MarginTexts::Section, Key, "0")) == "1";
}

void PrintHistorySetting::save(const PrivateProfile& settings, bool on) {
    settings.write(MarginTexts::Section, Key, on ? "1" : "0");
}

std::string_view marginName(MarginSide side) {
    switch (side) {
    case MarginSide::Left:
        return "left";
    case MarginSide::Right:
        return "right";
    case MarginSide::Top:
        return "top";
    case MarginSide::Bottom:
        return "bottom";
    }
    // Reached only by a MarginSide value outside the four enumerators, such as one cast from an
    // int.
    return "?";
}

EMarginError::EMarginError(MarginSide side, const std::string& text)
    : std::runtime_error("The " + std::string(marginName(side)) + " margin \"" + text +
                         "\" is not a number of centimetres."),
      side_(side) {}

// The unused bool only tells this constructor apart from the public one, which builds its own
// not-a-number message. tooLarge passes a finished message through it.
EMarginError::EMarginError(MarginSide side, std::string message, bool)
    : std::runtime_error(std::move(message)), side_(side) {}

EMarginError EMarginError::tooLarge(MarginSide side, const std::string& message) {
    return EMarginError(side, message, true);
}

namespace {

// Millimetres are rounded to tenths and then shown as centimetres: 25.4 mm gives 254 / 100 =
// "2.54". %g drops trailing zeros, so 20 mm prints "2".
std::string centimetres(double mm) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::round(mm * 10) / 100);
    return buffer;
}

void requireRoom(MarginSide first, double a, MarginSide second, double b, double offset,
                 double paper, double pixel, double least, const char* dimension) {
    // Each margin is first raised to the unprintable offset. For example, a paper 210 wide with
    // offset 6, left 5 and right 20 gives 210 - 6 - 20 = 184.
    const double room = paper - std::max(a, offset) - std::max(b, offset);
    // One device pixel of shortfall is forgiven: a room of 79.9 with a pixel of 0.35 still passes
    // the 80 mm least.
    if (room + pixel >= least)
        return;
    // The larger of the pair is named; on a tie the first side (left or top) is named.
    const MarginSide named = b > a ? second : first;
    // The paper is named as it is sold: its size in device pixels misses a fraction of a
    // millimetre (A4 at 72 dpi is 209.9 mm wide).
    throw EMarginError::tooLarge(
        named, "The " + std::string(marginName(first)) + " and " + std::string(marginName(second)) +
                   " margins (" + centimetres(a) + " cm and " + centimetres(b) + " cm) leave " +
                   centimetres(std::max(0.0, room)) + " cm of the paper's " +
                   centimetres(std::round(paper)) + " cm " + dimension +
                   " to print on; a report needs at least " + centimetres(least) +
                   " cm. Make the " + std::string(marginName(named)) + " margin smaller.");
}

} // namespace

// The width pair is checked before the height pair, so when both fall short the error names a left
// or right margin.
void requirePrintableArea(const MarginsMm& margins, const PaperMm& paper) {
    requireRoom(MarginSide::Left, margins.left, MarginSide::Right, margins.right, paper.offsetX,
                paper.width, paper.pixelX, MinPrintableWidthMm, "width");
    requireRoom(MarginSide::Top, margins.top, MarginSide::Bottom, margins.bottom, paper.offsetY,
                paper.height, paper.pixelY, MinPrintableHeightMm, "height");
}

std::optional<double> marginCentimetres(std::string_view text) {
    const auto value = text::tolerantNumber(text);
    // A value too large for a double would come back infinite; it is refused like a text with no
    // number.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

MarginsMm marginsInMillimetres(const MarginTexts& texts) {
    std::array<double, 4> mm{};
    for (size_t i = 0; i < mm.size(); ++i) {
        const auto side = static_cast<MarginSide>(i);
        const auto cm = marginCentimetres(texts.text(side));
        if (!cm)
            throw EMarginError(side, texts.text(side));
        // Centimetres become millimetres: "2.54" gives 25.4.
        mm[i] = *cm * 10.0;
    }
    return {mm[0], mm[1], mm[2], mm[3]};
}

std::optional<PageRange> selectedPageRange(std::string_view fromText, std::string_view toText,
                                           int pageCount) {
    const int f = text::digitsToInt(fromText);
    const int t = text::digitsToInt(toText);
    // Setting the to-page below the from-page lowers the from-page with it.
    const PageRange range{std::min(f, t), t};
    if (range.from == 0 || range.to < range.from || range.to > pageCount)
        return std::nullopt;
    return range;
}

} // namespace zarn
