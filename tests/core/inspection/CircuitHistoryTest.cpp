// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit's history: circuits joined across inspections by their numbers (and by names only
// where the numbers do not match, marked), and the drift and step warnings.
#include "core/inspection/CircuitHistory.h"

#include "core/base/IniFile.h"

#include <algorithm>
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
        WarningCase{"ZloopBelowABoundUnknowable", TrendColumn::Zloop, {0.5, 1}, 1.44, {}, " <"},
        // A value at the factor itself is no step, one just beyond it is.
        WarningCase{"RisoAtATenthIsNoStep", TrendColumn::Riso, {7, 0.7}, 0.5, {}},
        WarningCase{
            "RisoJustBelowATenthSteps", TrendColumn::Riso, {7, 0.69}, 0.5, {WarningKind::Step}},
        WarningCase{"ZloopAt1.5TimesIsNoStep", TrendColumn::Zloop, {0.70, 1.05}, 1.44, {}},
        WarningCase{"ZloopJustAbove1.5TimesSteps",
                    TrendColumn::Zloop,
                    {0.70, 1.06},
                    1.44,
                    {WarningKind::Step}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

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
    // Every number form of a setting; an interval of whole months only.
    std::ofstream(ini) << "[PROTOCOLCHECK]\r\nRisoStepFactor=2e-1\r\nZloopStepFactor=15E-1\r\n"
                          "TestIntervalMonths=4.8e1\r\n";
    const TrendSettings powers = readTrendSettings(PrivateProfile(ini));
    EXPECT_EQ(powers.risoStepFactor, 0.2);
    EXPECT_EQ(powers.zloopStepFactor, 1.5);
    EXPECT_EQ(powers.testIntervalMonths, 48);
    EXPECT_TRUE(powers.unreadable.empty());
    std::ofstream(ini) << "[PROTOCOLCHECK]\r\nTestIntervalMonths=6.5\r\n";
    const TrendSettings half = readTrendSettings(PrivateProfile(ini));
    EXPECT_FALSE(half.testIntervalMonths);
    ASSERT_EQ(half.unreadable.size(), 1u);
    EXPECT_EQ(half.unreadable[0].key, "TestIntervalMonths");
    std::filesystem::remove_all(dir);

    std::vector<CircuitValue> values = {
        value(1, "1", "3", "Kitchen", TrendColumn::Riso, 300, 1.0),
        value(2, "1", "3", "Kitchen", TrendColumn::Riso, 140, 1.0),
    };
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    EXPECT_TRUE(analyse(t, TrendSettings{}).empty());
    EXPECT_EQ(analyse(t, s).size(), 1u);
}

// The one rule that joins an inspection's circuits to the lines before: the lines as they
// stand (their circuits' numbers and names now), the circuits of the inspection, and which
// line each continues (-1: a line of its own) and whether by names only.
TEST(CircuitHistory, JoinsCircuitsAsTheyMove) {
    struct Case {
        const char* name;
        std::vector<CircuitIdentity> lines;
        std::vector<CircuitIdentity> circuits;
        std::vector<std::pair<int, bool>> expected; // per circuit: line, by names only
    };
    const std::vector<Case> cases = {
        {"unchanged",
         {{"1", "DB", "1", "Lights"}, {"1", "DB", "2", "Bath"}},
         {{"1", "DB", "2", "Bath"}, {"1", "DB", "1", "Lights"}},
         {{1, false}, {0, false}}},
        {"renamed in place",
         {{"1", "DB", "1", "Kitchen"}},
         {{"1", "DB", "1", "Kitchen sockets"}},
         {{0, false}}},
        {"moved", {{"1", "DB", "1", "Lights"}}, {{"1", "DB", "11", "Lights"}}, {{0, true}}},
        // Lights left place 1 for 11 before: its line owns 11 only, Attic starts anew.
        {"moved before, its place reused",
         {{"1", "DB", "11", "Lights"}},
         {{"1", "DB", "1", "Attic"}, {"1", "DB", "11", "Lights"}},
         {{-1, false}, {0, false}}},
        {"moved and its place reused at once",
         {{"1", "DB", "1", "Lights"}},
         {{"1", "DB", "1", "Attic"}, {"1", "DB", "11", "Lights"}},
         {{-1, false}, {0, true}}},
        {"two circuits swapped",
         {{"1", "DB", "1", "Kitchen"}, {"1", "DB", "2", "Bath"}},
         {{"1", "DB", "1", "Bath"}, {"1", "DB", "2", "Kitchen"}},
         {{1, true}, {0, true}}},
        {"a board renumbered, another taking its number",
         {{"1", "DB1", "1", "Lights"}, {"2", "DB2", "1", "Heating"}},
         {{"1", "DB2", "1", "Heating"}, {"2", "DB1", "1", "Lights"}},
         {{1, true}, {0, true}}},
        {"two circuits of one name, and a third added",
         {{"1", "DB", "1", "Sockets"}, {"1", "DB", "2", "Sockets"}},
         {{"1", "DB", "3", "Sockets"}, {"1", "DB", "2", "Sockets"}, {"1", "DB", "1", "Sockets"}},
         {{-1, false}, {1, false}, {0, false}}},
        {"two circuits of one name renumbered, in their order",
         {{"1", "DB", "1", "Sockets"}, {"1", "DB", "2", "Sockets"}},
         {{"1", "DB", "5", "Sockets"}, {"1", "DB", "6", "Sockets"}},
         {{0, true}, {1, true}}},
        // A name taken by another circuit's rename, its own number still fits.
        {"renamed to a name in use",
         {{"1", "DB", "1", "Kitchen"}, {"1", "DB", "2", "Bath"}},
         {{"1", "DB", "1", "Bath"}, {"1", "DB", "2", "Bath"}},
         {{0, false}, {1, false}}},
        // Circuits without a name are never joined by their names.
        {"unnamed circuits by their numbers only",
         {{"1", "DB", "1", ""}, {"1", "DB", "2", ""}},
         {{"1", "DB", "2", ""}, {"1", "DB", "3", ""}},
         {{1, false}, {-1, false}}},
        {"a page without numbers",
         {{"1", "DB", "5", "Lights"}},
         {{"", "DB", "", "Lights"}, {"", "DB", "", "Bath"}},
         {{0, true}, {-1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CircuitJoin> joins = joinCircuits(c.lines, c.circuits);
        ASSERT_EQ(joins.size(), c.expected.size());
        for (size_t k = 0; k < joins.size(); ++k) {
            const auto [line, nameOnly] = c.expected[k];
            EXPECT_EQ(joins[k].line,
                      line < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(line)))
                << "circuit " << k;
            EXPECT_EQ(joins[k].nameOnly, nameOnly) << "circuit " << k;
        }
    }
}

// Lights moves from place 1 to 11; a year on, the attic takes place 1: the attic starts its
// own line (no false step from Lights' values), Lights keeps all of its own.
TEST(CircuitHistory, AMovedCircuitsPlaceIsFreeForANewOne) {
    const std::vector<CircuitValue> values = {
        value(1, "1", "1", "Lights", TrendColumn::Riso, 300, 1.0),
        value(2, "1", "11", "Lights", TrendColumn::Riso, 310, 1.0),
        value(3, "1", "1", "Attic", TrendColumn::Riso, 20, 1.0),
        value(3, "1", "11", "Lights", TrendColumn::Riso, 290, 1.0),
    };
    std::vector<HistoryInspection> inspections = fourInspections();
    inspections.pop_back();
    const HistoryTable t = buildHistoryTable(inspections, values);
    ASSERT_EQ(t.circuits.size(), 2u);
    const HistoryCircuit* lights = find(t, TrendColumn::Riso, "Lights");
    const HistoryCircuit* attic = find(t, TrendColumn::Riso, "Attic");
    ASSERT_TRUE(lights && attic);
    EXPECT_EQ(lights->circuitNumber, "11");
    ASSERT_TRUE(lights->cells[0] && lights->cells[1] && lights->cells[2]);
    EXPECT_EQ(lights->cells[2]->number, 290);
    EXPECT_TRUE(lights->cells[1]->nameOnly);
    EXPECT_FALSE(lights->cells[2]->nameOnly);
    EXPECT_FALSE(attic->cells[0] || attic->cells[1]);
    EXPECT_TRUE(attic->cells[2]);
    EXPECT_TRUE(analyse(t, TrendSettings{}).empty());
}

// The shed's circuit was taken out after the third inspection: its line stays, marked as gone,
// and neither its drift nor its step warns any more; a circuit of the latest inspection that
// lacks a value in one column is not gone.
TEST(CircuitHistory, AGoneCircuitStaysMarkedAndNeverWarns) {
    std::vector<CircuitValue> values;
    const double shed[] = {300, 30, 3};
    for (int i = 1; i <= 4; ++i) {
        if (i <= 3) {
            values.push_back(value(i, "1", "4", "Shed", TrendColumn::Riso, shed[i - 1], 1.0));
            values.push_back(
                value(i, "1", "4", "Shed", TrendColumn::Zloop, i < 3 ? 0.5 : 1.0, 1.44));
            values.push_back(
                value(i, "1", "1", "Hall", TrendColumn::Zloop, i < 3 ? 0.5 : 1.0, 1.44));
        }
        values.push_back(value(i, "1", "1", "Hall", TrendColumn::Riso, 200, 1.0));
    }
    const HistoryTable t = buildHistoryTable(fourInspections(), values);
    for (const HistoryCircuit& c : t.circuits)
        EXPECT_EQ(c.gone, c.circuitName == "Shed") << c.circuitName;
    const HistoryCircuit* shedLine = find(t, TrendColumn::Riso, "Shed");
    ASSERT_TRUE(shedLine && shedLine->cells[2]);
    // Hall's loop impedance, not measured in the latest inspection, still steps.
    const auto warnings = analyse(t, TrendSettings{});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(t.circuits[warnings[0].circuit].circuitName, "Hall");

    // Nor is anything gone when the latest inspection holds no values at all.
    std::vector<HistoryInspection> five = fourInspections();
    five.push_back({5, {2028, 3, 1}, CalendarDate{2031, 3, 1}, "empty.zrn"});
    for (const HistoryCircuit& c : buildHistoryTable(five, values).circuits)
        EXPECT_EQ(c.gone, c.circuitName == "Shed") << c.circuitName;
}

// Without a next test date (a reception archived without a protocol) the drift is judged by
// the site's usual interval, the median between its inspections, and says so.
TEST(CircuitHistory, AMissingNextTestIsAssumedByTheSitesInterval) {
    std::vector<HistoryInspection> inspections = fourInspections();
    // Two years apart, then one: the median of 2, 2 and 1 years is two years.
    inspections[3].date = {2025, 3, 1};
    for (HistoryInspection& h : inspections)
        h.nextTest.reset();
    std::vector<CircuitValue> values;
    const double riso[] = {250, 40, 6, 2};
    for (int i = 0; i < 4; ++i)
        values.push_back(value(i + 1, "1", "1", "Kitchen", TrendColumn::Riso, riso[i], 1.0));
    const HistoryTable t = buildHistoryTable(inspections, values);
    const auto warnings = analyse(t, TrendSettings{});
    ASSERT_EQ(warnings.size(), 1u);
    const HistoryWarning& w = warnings[0];
    EXPECT_EQ(w.kind, WarningKind::Drift);
    EXPECT_TRUE(w.nextTestAssumed);
    EXPECT_EQ(w.nextTest, dateOfDay(dayNumber({2025, 3, 1}) + 730));
    const std::string text = warningText(t, w);
    EXPECT_NE(text.find("assumed on " + isoDate(w.nextTest)), std::string::npos) << text;

    // One inspection has no interval of its own: the setting's, else none.
    HistoryTable one = t;
    one.inspections.resize(1);
    EXPECT_FALSE(assumedNextTest(one, TrendSettings{}, {2025, 3, 1}));
    TrendSettings settings;
    settings.testIntervalMonths = 48;
    EXPECT_EQ(assumedNextTest(one, settings, {2025, 3, 1}), (CalendarDate{2029, 3, 1}));
    // A date of its own is taken as given.
    for (HistoryInspection& h : inspections)
        h.nextTest = CalendarDate{2025, 9, 1};
    EXPECT_TRUE(analyse(buildHistoryTable(inspections, values), TrendSettings{}).empty());
}

TEST(CircuitHistory, ColumnNames) {
    for (TrendColumn c : TrendColumns)
        EXPECT_EQ(trendColumnNamed(trendColumnName(c)), c);
    EXPECT_EQ(trendColumnNamed("ZLOOP"), TrendColumn::Zloop);
    EXPECT_EQ(trendColumnNamed("t\xCE\x94"), TrendColumn::RcdTime);
    EXPECT_EQ(trendColumnShown(TrendColumn::RcdTime), "t\xCE\x94");
    EXPECT_FALSE(trendColumnNamed("Zloo"));
    EXPECT_FALSE(trendColumnNamed(""));
}

} // namespace
