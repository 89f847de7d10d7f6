// SPDX-License-Identifier: GPL-3.0-or-later
// The paper forms: every field of a page appears exactly once, beside captions the language
// files give.
#include "core/inspection/ProtocolForms.h"

#include "core/base/IniFile.h"
#include "core/inspection/ProtLanguage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace zarn;

namespace {

// One parameter row per page kind: the expected number of distinct edit and check numbers on its
// form, and a pointer to the member of ProtocolTemplateTexts whose captions its labels must be
// found in.
struct FormCase {
    const char* name;
    PageKind kind;
    int edits;
    int checks;
    LabelCaptions ProtocolTemplateTexts::*captions;
};

class ProtocolFormsTest : public ::testing::TestWithParam<FormCase> {};

// The data directory comes from the ZARN_DATA_DIR definition given at build time; the shipped
// ENGLISH.LNG is read from there.
const std::filesystem::path Data = ZARN_DATA_DIR;

} // namespace

TEST_P(ProtocolFormsTest, EveryFieldOnceBesideAShippedCaption) {
    const FormCase& c = GetParam();
    const auto file = IniDocument::load((Data / "ENGLISH.LNG").string());
    ASSERT_TRUE(file.has_value());
    ProtocolTemplateTexts texts;
    ASSERT_TRUE(TProtLanguage::readTexts(*file, texts).ok);
    const LabelCaptions& captions = texts.*c.captions;

    std::map<int, int> edits;
    std::map<int, int> checks;
    std::set<int> labels;
    for (const FormLine& line : formLayout(c.kind)) {
        // A form line can carry a label before its field and one after it; 0 means no label there.
        for (int label : {line.label, line.after}) {
            if (label == 0)
                continue;
            EXPECT_TRUE(captions.count(label)) << "label " << label;
            // insert reports false for a label already seen, so the same label on two lines fails
            // here.
            EXPECT_TRUE(labels.insert(label).second) << "label " << label << " twice";
        }
        if (line.edit)
            ++edits[line.edit];
        if (line.check)
            ++checks[line.check];
    }
    // Counting distinct numbers and then bounding each to 1..N means, for example with 14 edits,
    // that the form holds every edit number 1 to 14 and no other.
    EXPECT_EQ(static_cast<int>(edits.size()), c.edits);
    EXPECT_EQ(static_cast<int>(checks.size()), c.checks);
    for (const auto& [n, count] : edits) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, c.edits);
        EXPECT_EQ(count, 1) << "edit " << n;
    }
    for (const auto& [n, count] : checks) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, c.checks);
        EXPECT_EQ(count, 1) << "check " << n;
    }
}

// Object and FloorPlan pages have no check boxes, so they expect 0 checks; the lambda names each
// instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Forms, ProtocolFormsTest,
    ::testing::Values(FormCase{"Object", PageKind::Object, TObjPage::Edits, 0,
                               &ProtocolTemplateTexts::object},
                      FormCase{"Block", PageKind::Block, TBlokPage::Edits, TBlokPage::Checks,
                               &ProtocolTemplateTexts::block},
                      FormCase{"LightningRod", PageKind::LightningRod, TStrelaPage::Edits,
                               TStrelaPage::Checks, &ProtocolTemplateTexts::lightningRod},
                      FormCase{"FloorPlan", PageKind::FloorPlan, TTlorisPage::Edits, 0,
                               &ProtocolTemplateTexts::floorPlan}),
    [](const auto& info) { return std::string(info.param.name); });

// Measurement pages are tables, so their layout has no lines.
TEST(ProtocolForms, MeasurementPagesHaveNoForm) {
    EXPECT_TRUE(formLayout(PageKind::BlockMeasurement).empty());
    EXPECT_TRUE(formLayout(PageKind::LightningRodMeasurement).empty());
}
