// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit's history: circuits joined across inspections by their numbers (and by names only
// where the numbers do not match, marked), and the drift and step warnings.
#include "core/inspection/CircuitHistory.h"

#include "core/base/IniFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zarn;

namespace {

// Four inspections of one site, a year and a half apart; the next test three years on.
std::vector<HistoryInspection> fourInspections() {
    std::vector<HistoryInspection> out;
    for (int i = 0; i < 4; ++i)
        out.push_back({i + 1,
                       {2020 + i * 2, 3, 1},
                       CalendarDate{2020 + i * 2 + 3, 3, 1},
                       "site" + std::to_string(i + 1) + ".zrn"});
    return out;
}

CircuitValue value(int64_t inspection, std::string board, std::string circuit, std::string name,
                   TrendColumn column, std::optional<double> number, std::optional<double> limit) {
    CircuitValue v;
    v.inspection = inspection;
    v.site = "Site X";
    v.boardNumber = std::move(board);
    v.boardName = "DB";
    v.circuitNumber = std::move(circuit);
    v.circuitName = std::move(name);
    v.column = column;
    v.number = number;
    v.shown = number ? std::to_string(*number) : "";
    v.limit = limit;
    return v;
}

const HistoryCircuit* find(const HistoryTable& t, TrendColumn column, const std::string& name) {
    for (const HistoryCircuit& c : t.circuits)
        if (c.column == column && c.circuitName == name)
            return &c;
    return nullptr;
}

TEST(CircuitHistory, RenamedCircuitKeepsItsHistoryAndAnAddedOneStartsWhereItCame) {
    std::vector<CircuitValue> values;
    for (int i = 1; i <= 4; ++i) {
        values.push_back(value(i, "1", "1", i < 3 ? "Kitchen" : "Kitchen sockets",
                               TrendColumn::Riso, 200.0, 1.0));
        if (i >= 3)
            values.push_back(value(i, "1", "2", "Garage", TrendColumn::Riso, 300.0, 1.0));
    }
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    ASSERT_EQ(t.circuits.size(), 2u);
    EXPECT_EQ(t.site, "Site X");
    const HistoryCircuit& kitchen = t.circuits[0];
    EXPECT_EQ(kitchen.circuitName, "Kitchen sockets");
    for (const auto& cell : kitchen.cells) {
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->nameOnly);
    }
    const HistoryCircuit& garage = t.circuits[1];
    EXPECT_FALSE(garage.cells[0]);
    EXPECT_FALSE(garage.cells[1]);
    EXPECT_TRUE(garage.cells[2]);
    EXPECT_TRUE(garage.cells[3]);
}

TEST(CircuitHistory, OnlyNamesMatchingIsMarkedAndNumbersComeFirst) {
    std::vector<CircuitValue> values = {
        value(1, "1", "5", "Lights", TrendColumn::Zloop, 0.5, 1.4),
        value(1, "1", "6", "Bath", TrendColumn::Zloop, 0.6, 1.4),
        // Renumbered Lights (7) comes first; Bath renamed keeps number 6.
        value(2, "1", "7", "Lights", TrendColumn::Zloop, 0.5, 1.4),
        value(2, "1", "6", "Bathroom", TrendColumn::Zloop, 0.6, 1.4),
        // A page of an earlier version: no numbers at all.
        value(3, "", "", "Lights", TrendColumn::Zloop, 0.5, 1.4),
    };
    std::vector<HistoryInspection> inspections = fourInspections();
    inspections.pop_back();
    const HistoryTable t = buildHistoryTable(inspections, values);
    ASSERT_EQ(t.circuits.size(), 2u);
    const HistoryCircuit* lights = find(t, TrendColumn::Zloop, "Lights");
    const HistoryCircuit* bath = find(t, TrendColumn::Zloop, "Bathroom");
    ASSERT_TRUE(lights && bath);
    ASSERT_TRUE(lights->cells[0] && lights->cells[1] && lights->cells[2]);
    EXPECT_FALSE(lights->cells[0]->nameOnly);
    EXPECT_TRUE(lights->cells[1]->nameOnly);
    EXPECT_TRUE(lights->cells[2]->nameOnly);
    ASSERT_TRUE(bath->cells[1]);
    EXPECT_FALSE(bath->cells[1]->nameOnly);
    EXPECT_FALSE(bath->cells[2]);
}

// One inspection kept twice, as received and as signed (or a file checked beside its archived
// copy, id 0): one column of that day, the later giving each circuit's value, so that the
// step from the inspection before still shows and two inspections make no drift.
TEST(CircuitHistory, InspectionsOfOneDayAreOneColumn) {
    std::vector<HistoryInspection> inspections = fourInspections();
    inspections.resize(2);
    for (const int64_t twin : {3, 0}) {
        SCOPED_TRACE(twin);
        std::vector<HistoryInspection> with = inspections;
        with.push_back({twin, inspections[1].date, CalendarDate{2025, 3, 1}, "signed.zrn"});
        std::vector<CircuitValue> values = {
            value(1, "1", "2", "Lights", TrendColumn::Zloop, 0.8, 1.44),
            value(2, "1", "2", "Lights", TrendColumn::Zloop, 1.2, 1.44),
            value(2, "1", "3", "Bath", TrendColumn::Zloop, 0.4, 1.44),
            value(twin, "1", "2", "Lights", TrendColumn::Zloop, 1.3, 1.44),
        };
        const HistoryTable t = buildHistoryTable(with, values);
        ASSERT_EQ(t.inspections.size(), 2u);
        EXPECT_EQ(t.inspections[1].id, twin);
        EXPECT_EQ(t.inspections[1].fileName, "signed.zrn");
        const HistoryCircuit* lights = find(t, TrendColumn::Zloop, "Lights");
        const HistoryCircuit* bath = find(t, TrendColumn::Zloop, "Bath");
        ASSERT_TRUE(lights && bath);
        ASSERT_EQ(lights->cells.size(), 2u);
        ASSERT_TRUE(lights->cells[1]);
        EXPECT_EQ(lights->cells[1]->number, 1.3);
        // A circuit that only the earlier of the day holds keeps its value.
        ASSERT_TRUE(bath->cells[1]);
        EXPECT_EQ(bath->cells[1]->number, 0.4);
        const auto warnings = analyse(t, TrendSettings{});
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].kind, WarningKind::Step);
        EXPECT_EQ(warnings[0].current.value, 1.3);
    }
}

struct WarningCase {
    const char* name;
    TrendColumn column;
    std::vector<double> values; // one per inspection
    double limit;
    std::vector<WarningKind> expected;
    // Per value: the sign of a value given as a limit, ' ' for none.
    std::string signs = {};
};

class CircuitWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(CircuitWarnings, AsTheInspectorExpects) {
    const WarningCase& c = GetParam();
    std::vector<CircuitValue> values;
    for (size_t i = 0; i < c.values.size(); ++i) {
        values.push_back(value(static_cast<int64_t>(i + 1), "1", "3", "Kitchen", c.column,
                               c.values[i], c.limit));
        if (i < c.signs.size() && c.signs[i] != ' ')
            values.back().limitSign = c.signs[i];
    }
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    const auto warnings = analyse(t, TrendSettings{});
    std::vector<WarningKind> kinds;
    for (const HistoryWarning& w : warnings) {
        kinds.push_back(w.kind);
        const std::string text = warningText(t, w);
        EXPECT_FALSE(text.empty());
        // A value given as a limit is told with its sign.
        for (char sign : c.signs) {
            if (sign != ' ' && w.kind == WarningKind::Step) {
                EXPECT_NE(text.find(std::string(1, sign) + " "), std::string::npos) << text;
            }
        }
    }
    EXPECT_EQ(kinds, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CircuitWarnings,
    ::testing::Values(
        // A fifth every two years: on a log scale it reaches 1 MΩ before the next test.
        WarningCase{"RisoDrifts", TrendColumn::Riso, {300, 60, 12, 3}, 1.0, {WarningKind::Drift}},
        WarningCase{"RisoSteps", TrendColumn::Riso, {300, 310, 300, 20}, 1.0, {WarningKind::Step}},
        WarningCase{"RisoSteady", TrendColumn::Riso, {300, 280, 310, 290}, 1.0, {}},
        // Zloop growing linearly towards 1.44 Ω.
        WarningCase{
            "ZloopDrifts", TrendColumn::Zloop, {0.6, 0.8, 1.0, 1.2}, 1.44, {WarningKind::Drift}},
        WarningCase{
            "ZloopSteps", TrendColumn::Zloop, {0.5, 0.5, 0.5, 1.0}, 1.44, {WarningKind::Step}},
        WarningCase{"ZloopSteady", TrendColumn::Zloop, {0.8, 0.82, 0.79, 0.81}, 1.44, {}},
        // Two values are no trend, and a step of 1.4 times is within 1.5.
        WarningCase{"TwoValuesNoDrift", TrendColumn::Zloop, {0.4, 0.56}, 0.6, {}},
        // A value given as a limit counts as its bound where the bound tells the change.
        WarningCase{"RisoFallsFromAboveABound",
                    TrendColumn::Riso,
                    {999, 0.8},
                    1.0,
                    {WarningKind::Step},
                    "> "},
        WarningCase{
            "RisoFallsBelowABound", TrendColumn::Riso, {300, 0.5}, 1.0, {WarningKind::Step}, " <"},
        WarningCase{"RisoRisesAboveABound", TrendColumn::Riso, {300, 999}, 1.0, {}, " >"},
        WarningCase{"RisoBoundsUnknowable", TrendColumn::Riso, {999, 2}, 1.0, {}, "<"},
        WarningCase{"RisoAboveBoundsTwice", TrendColumn::Riso, {999, 50}, 1.0, {}, ">>"},
        WarningCase{
            "ZloopRisesAboveABound", TrendColumn::Zloop, {0.5, 2}, 1.44, {WarningKind::Step}, " >"},
        WarningCase{"ZloopBoundUnknowable", TrendColumn::Zloop, {2, 4}, 1.44, {}, "> "},
        WarningCase{"ZloopBelowABoundUnknowable", TrendColumn::Zloop, {0.5, 1}, 1.44, {}, " <"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircuitHistory, DriftSaysWhenTheLimitIsReached) {
    std::vector<CircuitValue> values;
    const double riso[] = {1000, 100, 10};
    for (int i = 0; i < 3; ++i)
        values.push_back(value(i + 1, "1", "3", "Kitchen", TrendColumn::Riso, riso[i], 1.0));
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    const auto warnings = analyse(t, TrendSettings{});
    ASSERT_FALSE(warnings.empty());
    const HistoryWarning& w = warnings.front();
    EXPECT_EQ(w.kind, WarningKind::Drift);
    ASSERT_EQ(w.points.size(), 3u);
    EXPECT_EQ(w.limit, 1.0);
    // A tenth every two years: 1 MΩ two years after the third inspection.
    EXPECT_LE(w.limitReached, (CalendarDate{2026, 3, 2}));
    EXPECT_GE(w.limitReached, (CalendarDate{2026, 2, 27}));
    EXPECT_EQ(w.nextTest, (CalendarDate{2027, 3, 1}));
    EXPECT_EQ(warningText(t, w),
              "Trend: DB / 3 Kitchen: Riso 1000, 100, 10 M\xCE\xA9 (2020-03-01, 2022-03-01, "
              "2024-03-01) reaches the limit 1 M\xCE\xA9 on " +
                  isoDate(w.limitReached) + ", before the next test on 2027-03-01");
}

TEST(CircuitHistory, TheLatestLimitKnownHolds) {
    // The fuse was typed in the first two inspections only.
    std::vector<CircuitValue> values = {
        value(1, "1", "3", "Kitchen", TrendColumn::Zloop, 0.6, 1.44),
        value(2, "1", "3", "Kitchen", TrendColumn::Zloop, 0.8, 1.44),
        value(3, "1", "3", "Kitchen", TrendColumn::Zloop, 1.0, std::nullopt),
        value(4, "1", "3", "Kitchen", TrendColumn::Zloop, 1.2, std::nullopt),
    };
    const auto warnings = analyse(buildHistoryTable(fourInspections(), values), TrendSettings{});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].limit, 1.44);
}

TEST(CircuitHistory, LimitsAndTextsTakeNoPartInTheTrend) {
    std::vector<CircuitValue> values = {
        value(1, "1", "3", "Kitchen", TrendColumn::Riso, 999, 1.0),
        value(2, "1", "3", "Kitchen", TrendColumn::Riso, 100, 1.0),
        value(3, "1", "3", "Kitchen", TrendColumn::Riso, std::nullopt, 1.0),
        value(4, "1", "3", "Kitchen", TrendColumn::Riso, 10, 1.0),
    };
    values[0].limitSign = '>';
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    EXPECT_TRUE(analyse(t, TrendSettings{}).empty()); // two numbers: no drift, a tenth: no step
}

TEST(CircuitHistory, StepFactorsAreSettings) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarn-trend-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string ini = (dir / "ZARN.INI").string();
    std::ofstream(ini) << "[PROTOCOLCHECK]\r\nRisoStepFactor=0.5\r\nZloopStepFactor=1\r\n";
    const TrendSettings s = readTrendSettings(PrivateProfile(ini));
    EXPECT_EQ(s.risoStepFactor, 0.5);
    EXPECT_EQ(s.zloopStepFactor, 1.5);
    ASSERT_EQ(s.unreadable.size(), 1u);
    EXPECT_EQ(s.unreadable[0].key, "ZloopStepFactor");
    std::filesystem::remove_all(dir);

    std::vector<CircuitValue> values = {
        value(1, "1", "3", "Kitchen", TrendColumn::Riso, 300, 1.0),
        value(2, "1", "3", "Kitchen", TrendColumn::Riso, 140, 1.0),
    };
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    EXPECT_TRUE(analyse(t, TrendSettings{}).empty());
    EXPECT_EQ(analyse(t, s).size(), 1u);
}

TEST(CircuitHistory, ColumnNames) {
    for (TrendColumn c : TrendColumns)
        EXPECT_EQ(trendColumnNamed(trendColumnName(c)), c);
    EXPECT_EQ(trendColumnNamed("ZLOOP"), TrendColumn::Zloop);
    EXPECT_FALSE(trendColumnNamed("Zloo"));
    EXPECT_FALSE(trendColumnNamed(""));
}

} // namespace
