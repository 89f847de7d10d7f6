// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/CellMarkup.h"

namespace zarn {

namespace {

// One decoded three-byte marker: the command letter and the parameter byte that follow MarkerByte.
struct Marker {
    char letter;
    unsigned char param;
};

// The marker starting at i, if there is one.
bool markerAt(const std::string& s, size_t i, Marker& m) {
    // Callers keep i below s.size(), so s[i] exists; the length test then needs two more bytes, so
    // a MarkerByte among the last two bytes stays plain text.
    if (s[i] != MarkerByte || i + 2 >= s.size())
        return false;
    m = {s[i + 1], static_cast<unsigned char>(s[i + 2])};
    return true;
}

// Removes every marker of `letter` from s, calling apply(param) for each in order; markers of
// other letters are stepped over as a whole.
template <typename Apply>
void takeMarkers(std::string& s, char letter, Apply apply) {
    size_t i = 0;
    while (i < s.size()) {
        Marker m;
        if (!markerAt(s, i, m)) {
            ++i;
        } else if (m.letter == letter) {
            apply(m.param);
            // Erasing shifts the next byte into position i, so i is not advanced and back-to-back
            // markers are all taken.
            s.erase(i, 3);
        } else {
            // Skipping all three bytes keeps another marker's parameter byte, which may itself be
            // 0xFF, from being read as the start of a marker.
            i += 3;
        }
    }
}

} // namespace

uint32_t rgbOf(LineColour colour) {
    switch (colour) {
    case LineColour::Red:
        return 0xFF0000;
    case LineColour::Blue:
        return 0x0000FF;
    case LineColour::Green:
        return 0x008000;
    default:
        return 0x000000;
    }
}

CellMarkup markupCell(std::string_view text, TSAlign alignment, const TCellData* data) {
    CellMarkup out;
    std::string s;
    // LF is dropped and one CR appended, so the last line also ends in CR and the split below
    // finds it; an empty text gives one empty line.
    s.reserve(text.size() + 1);
    for (char c : text)
        if (c != '\n')
            s += c;
    s += '\r';

    // Hidden text: the marker and the count of bytes after it go.
    {
        size_t i = 0;
        while (i < s.size()) {
            Marker m;
            if (!markerAt(s, i, m)) {
                ++i;
            } else if (m.letter == 'H') {
                // Erasing stops at the string's end. Hidden bytes go before any other marker is
                // read, so markers inside them have no effect: an H marker with parameter byte 2
                // followed by "xyz" leaves "z".
                s.erase(i, std::min(s.size() - i, size_t{3} + m.param));
            } else {
                i += 3;
            }
        }
    }
    unsigned char fontParam = 0;
    bool anyFont = false;
    takeMarkers(s, 'F', [&](unsigned char p) {
        fontParam = p;
        anyFont = true;
    });
    // Only the last F marker counts, even when it is out of range: F 2 followed by F 7 leaves
    // fontSlot at 0.
    if (anyFont && fontParam >= 1 && fontParam <= 3)
        out.fontSlot = fontParam;
    takeMarkers(s, 'N', [](unsigned char) {});
    takeMarkers(s, 'B', [&](unsigned char) { out.bold = true; });
    out.cellFont = data && data->font.has_value();

    size_t start = 0;
    size_t lineIndex = 0;
    for (size_t cr = s.find('\r'); cr != std::string::npos; cr = s.find('\r', start)) {
        MarkupLine line;
        line.text = s.substr(start, cr - start);
        start = cr + 1;
        line.alignment = alignment;
        // Line markers are read after the split; a later A or C in the same line overrides an
        // earlier one.
        takeMarkers(line.text, 'A', [&](unsigned char p) {
            if (p == 'L')
                line.alignment = TSAlign::alsLeft;
            else if (p == 'R')
                line.alignment = TSAlign::alsRight;
            else if (p == 'C')
                line.alignment = TSAlign::alsCenter;
        });
        takeMarkers(line.text, 'C', [&](unsigned char p) {
            if (p >= 1 && p <= 4)
                line.colour = static_cast<LineColour>(p); // Red, Blue, Green, Black in order
        });
        // A letter L, R or C in the cell object's lineAlignments for this line overrides both the
        // column alignment and any A marker.
        if (data && lineIndex < data->lineAlignments.size()) {
            switch (data->lineAlignments[lineIndex]) {
            case 'L':
                line.alignment = TSAlign::alsLeft;
                break;
            case 'R':
                line.alignment = TSAlign::alsRight;
                break;
            case 'C':
                line.alignment = TSAlign::alsCenter;
                break;
            default:
                break;
            }
        }
        // Colour precedence, lowest first: C marker, then the cell font, then a '!' anywhere in
        // the line's remaining text.
        if (out.cellFont)
            line.colour = LineColour::CellFont;
        if (line.text.find('!') != std::string::npos)
            line.colour = LineColour::Red;
        out.lines.push_back(std::move(line));
        ++lineIndex;
    }
    return out;
}

} // namespace zarn
