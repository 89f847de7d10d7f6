// SPDX-License-Identifier: GPL-3.0-or-later
// The report's page margins and page range, as the user types them.
//
// Margins are kept as the texts of ZARN.INI section MARGINS, in centimetres, so that a value
// typed with a decimal comma stays as typed. They become millimetres only when a report is
// composed; a text that is no number stops the composition with an error naming the margin.
#pragma once

#include "core/base/IniFile.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarn {

enum class MarginSide : int { Left = 0, Right, Top, Bottom };

struct MarginTexts {
    static constexpr std::string_view Section = "MARGINS";
    static constexpr std::string_view DefaultText = "2.54";
    static constexpr std::array<std::string_view, 4> Keys = {"MarginLeft", "MarginRight",
                                                             "MarginTop", "MarginBottom"};

    std::array<std::string, 4> texts{std::string(DefaultText), std::string(DefaultText),
                                     std::string(DefaultText), std::string(DefaultText)};

    const std::string& text(MarginSide side) const { return texts[static_cast<size_t>(side)]; }
    void setText(MarginSide side, std::string value) {
        texts[static_cast<size_t>(side)] = std::move(value);
    }

    // Each key with the default "2.54".
    static MarginTexts load(const PrivateProfile& settings);
    void save(const PrivateProfile& settings) const;

    friend bool operator==(const MarginTexts&, const MarginTexts&) = default;
};

// Whether a printed protocol shows what the checks found (the markers in the tables' cells and
// the list after each board's tables), kept beside the margins: key PrintFindings of section
// MARGINS, "0" for the bare schedule, anything else (and no key) shows them.
struct PrintFindingsSetting {
    static constexpr std::string_view Key = "PrintFindings";
    static bool load(const PrivateProfile& settings);
    static void save(const PrivateProfile& settings, bool on);
};

// Whether the inspection report adds a page per board with the history of its circuits from
// the archive (charts and trend warnings), kept beside the margins: key PrintHistory of
// section MARGINS, "1" adds them; anything else (and no key) leaves them out, for it reads the
// archive.
struct PrintHistorySetting {
    static constexpr std::string_view Key = "PrintHistory";
    static bool load(const PrivateProfile& settings);
    static void save(const PrivateProfile& settings, bool on);
};

struct MarginsMm {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// A margin text that is no number, or margins that leave too little of the paper.
class EMarginError : public std::runtime_error {
public:
    EMarginError(MarginSide side, const std::string& text);
    // The margin (and its opposite, named in `message`) leaves too little to print on.
    static EMarginError tooLarge(MarginSide side, const std::string& message);
    MarginSide side() const { return side_; }

private:
    EMarginError(MarginSide side, std::string message, bool);
    MarginSide side_;
};

// "left", "right", "top", "bottom".
std::string_view marginName(MarginSide side);

// One margin in centimetres: "." and "," are both decimal marks, the first run of digits and
// marks is read. Nothing when the text holds no such number (or one too large to hold).
std::optional<double> marginCentimetres(std::string_view text);

// All four in millimetres; throws EMarginError for the first text that is no number.
MarginsMm marginsInMillimetres(const MarginTexts& texts);

// The least a report page keeps between its margins: the heading (30 mm) and the footer
// (10 mm) with room for rows, and the heading's operator and test-site blocks side by side.
// Less gives a page per row, or none at all.
constexpr double MinPrintableWidthMm = 80;
constexpr double MinPrintableHeightMm = 100;

// A paper as the printer has it, in millimetres: its size and the unprintable offsets, which
// a smaller margin is raised to (right as left, bottom as top).
struct PaperMm {
    double width = 0;
    double height = 0;
    double offsetX = 0;
    double offsetY = 0;
    // A paper measured in device pixels may fall short of its size by up to one pixel, which
    // the least printable area forgives (A4 at 300 dpi is 209.97 mm wide).
    double pixelX = 0;
    double pixelY = 0;
};

// Throws EMarginError naming the larger margin of a pair (left and right, top and bottom)
// that leaves less than the least printable width or height of `paper`.
void requirePrintableArea(const MarginsMm& margins, const PaperMm& paper);

// The page range of the Select Pages dialog: each text read by its digits, then applied in
// the order the page printer keeps its range ordered (from first, then to; a to-page below the
// from-page lowers the from-page). Nothing when the range is not printable: an empty or zero
// from-page, or a to-page beyond the last page.
struct PageRange {
    int from = 0;
    int to = 0;
    friend bool operator==(const PageRange&, const PageRange&) = default;
};
std::optional<PageRange> selectedPageRange(std::string_view fromText, std::string_view toText,
                                           int pageCount);

} // namespace zarn
