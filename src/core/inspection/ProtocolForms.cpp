// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolForms.h"

#include <array>

namespace zarn {

namespace {

using K = FormLine::Kind;

constexpr FormLine title(int label) {
    return {K::Title, label, 0, 0, 0};
}
constexpr FormLine heading(int label) {
    return {K::Heading, label, 0, 0, 0};
}
constexpr FormLine edit(int label, int n, int after = 0) {
    return {K::Edit, label, n, 0, after};
}
constexpr FormLine check(int label, int n, int withEdit = 0) {
    return {K::Check, label, withEdit, n, 0};
}
constexpr FormLine signature(int label) {
    return {K::Signature, label, 0, 0, 0};
}

// Object page: labels 2..15 go with edits 1..13 (edit 3 is a count inside a sentence), the
// total earth resistance with its unit, then stamp and signatures.
constexpr std::array ObjectLines = {
    title(1),      edit(2, 1),   edit(3, 2),       edit(4, 3, 5), edit(6, 4),
    edit(7, 5),    edit(8, 6),   edit(9, 7),       edit(10, 8),   edit(11, 9),
    edit(12, 10),  edit(13, 11), edit(20, 14, 21), edit(14, 12),  edit(15, 13),
    signature(16), heading(17),  signature(18),    signature(19),
};

// Block page: check boxes 1..29 have labels 10..38; the conformity statement closes it.
constexpr auto BlockLines = [] {
    std::array<FormLine, 4 + 1 + 25 + 1 + 3 + 1 + 2 + 1> lines{};
    size_t i = 0;
    lines[i++] = title(1);
    lines[i++] = edit(2, 1);
    lines[i++] = edit(3, 2);
    lines[i++] = edit(4, 3);
    lines[i++] = edit(5, 4);
    lines[i++] = heading(6);
    for (int c = 1; c <= 25; ++c)
        lines[i++] = check(9 + c, c);
    lines[i++] = heading(7);
    for (int c = 26; c <= 28; ++c)
        lines[i++] = check(9 + c, c);
    lines[i++] = check(38, 29);
    lines[i++] = edit(8, 5);
    lines[i++] = edit(9, 6);
    return lines;
}();

// Lightning-rod page: check boxes 1..9 have labels 34..42 and 19..24 labels 43..48; boxes
// 10..18 have no caption of their own but stand before an edit with its label (a count or a
// type).
constexpr auto LightningRodLines = [] {
    std::array<FormLine, 1 + 5 + 1 + 1 + 6 + 3 + 1 + 6 + 1 + 3 + 1 + 1 + 2 + 1 + 4 + 4> lines{};
    size_t i = 0;
    lines[i++] = title(1);
    lines[i++] = edit(2, 1);
    lines[i++] = edit(3, 2);
    lines[i++] = edit(4, 3);
    lines[i++] = edit(5, 4);
    lines[i++] = edit(6, 5, 7);
    lines[i++] = heading(8);
    lines[i++] = heading(9);
    for (int c = 1; c <= 6; ++c)
        lines[i++] = check(33 + c, c);
    for (int c = 7; c <= 9; ++c)
        lines[i++] = check(33 + c, c);
    lines[i++] = heading(10);
    for (int c = 10; c <= 15; ++c)
        lines[i++] = check(c + 1, c, c - 4);
    lines[i++] = heading(17);
    for (int c = 16; c <= 18; ++c)
        lines[i++] = check(c + 2, c, c - 4);
    lines[i++] = heading(21);
    lines[i++] = edit(22, 15, 23);
    lines[i++] = check(43, 19);
    lines[i++] = check(44, 20);
    lines[i++] = edit(24, 16, 25);
    for (int c = 21; c <= 24; ++c)
        lines[i++] = check(24 + c, c);
    lines[i++] = edit(26, 17, 27);
    lines[i++] = edit(28, 18, 29);
    lines[i++] = edit(30, 19, 31);
    lines[i++] = edit(32, 20, 33);
    return lines;
}();

constexpr std::array FloorPlanLines = {edit(1, 1, 2)};

} // namespace

std::span<const FormLine> formLayout(PageKind kind) {
    switch (kind) {
    case PageKind::Object:
        return ObjectLines;
    case PageKind::Block:
        return BlockLines;
    case PageKind::LightningRod:
        return LightningRodLines;
    case PageKind::FloorPlan:
        return FloorPlanLines;
    default:
        return {};
    }
}

} // namespace zarn
