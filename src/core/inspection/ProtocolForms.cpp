// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolForms.h"

#include <array>

namespace zarn {

namespace {

using K = FormItemKind;

constexpr FormItem title(int label) {
    return {K::Title, label};
}
constexpr FormItem heading(int label) {
    return {K::Heading, label};
}
constexpr FormItem edit(int label, int field, int after = 0) {
    return {K::Edit, label, field, 0, after};
}
constexpr FormItem check(int label, int field) {
    return {K::Check, label, field};
}

constexpr std::array ObjectForm{
    title(1),
    edit(2, 1),
    edit(3, 2),
    edit(4, 3, 5),
    edit(6, 4),
    edit(7, 5),
    edit(8, 6),
    edit(9, 7),
    edit(10, 8),
    edit(11, 9),
    edit(12, 10),
    edit(13, 11),
    edit(20, 14, 21),
    edit(14, 12),
    edit(15, 13),
    FormItem{K::Stamp, 16},
    heading(17),
    FormItem{K::Signature, 18},
    FormItem{K::Signature, 19},
};

constexpr std::array BlockForm{
    title(1),      edit(2, 1),    edit(3, 2),    edit(4, 3),    edit(5, 4),    heading(6),
    check(10, 1),  check(11, 2),  check(12, 3),  check(13, 4),  check(14, 5),  check(15, 6),
    check(16, 7),  check(17, 8),  check(18, 9),  check(19, 10), check(20, 11), check(21, 12),
    check(22, 13), check(23, 14), check(24, 15), check(25, 16), check(26, 17), check(27, 18),
    check(28, 19), check(29, 20), check(30, 21), check(31, 22), check(32, 23), check(33, 24),
    check(34, 25), heading(7),    check(35, 26), check(36, 27), check(37, 28), check(38, 29),
    edit(8, 5),    edit(9, 6),
};

constexpr FormItem checkEdit(int label, int field, int editNumber) {
    return {K::CheckEdit, label, field, editNumber};
}

constexpr std::array LightningRodForm{
    title(1),
    edit(2, 1),
    edit(3, 2),
    edit(4, 3),
    edit(5, 4),
    edit(6, 5, 7),
    heading(8),
    FormItem{K::Text, 9},
    check(34, 1),
    check(35, 2),
    check(36, 3),
    check(37, 4),
    check(38, 5),
    check(39, 6),
    check(40, 7),
    check(41, 8),
    check(42, 9),
    FormItem{K::Text, 10},
    checkEdit(11, 10, 6),
    checkEdit(12, 11, 7),
    checkEdit(13, 12, 8),
    checkEdit(14, 13, 9),
    checkEdit(15, 14, 10),
    checkEdit(16, 15, 11),
    FormItem{K::Text, 17},
    checkEdit(18, 16, 12),
    checkEdit(19, 17, 13),
    checkEdit(20, 18, 14),
    heading(21),
    edit(22, 15, 23),
    check(43, 19),
    check(44, 20),
    edit(24, 16, 25),
    check(45, 21),
    check(46, 22),
    check(47, 23),
    check(48, 24),
    edit(26, 17, 27),
    edit(28, 18, 29),
    edit(30, 19, 31),
    edit(32, 20, 33),
};

constexpr std::array FloorPlanForm{
    title(1),
    edit(0, 1),
    title(2),
    FormItem{K::Picture},
};

} // namespace

std::span<const FormItem> formItems(PageKind kind) {
    switch (kind) {
    case PageKind::Object:
        return ObjectForm;
    case PageKind::Block:
        return BlockForm;
    case PageKind::LightningRod:
        return LightningRodForm;
    case PageKind::FloorPlan:
        return FloorPlanForm;
    case PageKind::BlockMeasurement:
    case PageKind::LightningRodMeasurement:
        break;
    }
    return {};
}

} // namespace zarn
