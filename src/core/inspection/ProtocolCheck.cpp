// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolCheck.h"

#include "core/app/ResultsView.h"
#include "core/app/ValueEntry.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/NamefTables.h"

#include <algorithm>
#include <optional>
#include <set>

namespace zarn {

namespace {

// A cell's number with the sign of a limit ("> 999"); nothing when it holds no number.
struct CellNumber {
    double value = 0;
    char sign = 0;
};

std::optional<CellNumber> cellNumber(std::string_view cell) {
    std::string_view t = text::trim(cell);
    CellNumber n;
    if (!t.empty() && (t.front() == '>' || t.front() == '<')) {
        n.sign = t.front();
        t = text::trim(t.substr(1));
    }
    const auto v = text::strictNumber(t);
    if (!v)
        return std::nullopt;
    n.value = *v;
    return n;
}

// The factor that turns a number of a column into the unit `base` × `factor` wants; the
// column's own unit row decides, and a row that names no unit of that base is taken to be in
// the expected unit.
double toUnit(const TStringGridAll2& table, int column, std::string_view base, double factor) {
    const UnitScale s = unitScale(text::trim(table.cell(column, 1)));
    return s.base == base ? s.factor / factor : 1.0;
}

std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::string numberText(double v) {
    return formatCellNumber(v);
}

class Checker {
public:
    Checker(const TProtocol& protocol, const CheckLimits& limits, const TLStr* texts)
        : protocol_(protocol), limits_(limits), texts_(texts) {}

    void checkSchedule(int page, const TStringGridAll2& schedule, const TStringGridAll2& rcd);
    void checkFailures(const ProtocolSource& source);
    std::vector<Finding> take();

private:
    void add(int page, int table, int row, int column, FindingKind kind, std::string message) {
        findings_.push_back({page, table, row, column, kind,
                             kind == FindingKind::NotEvaluated ? "?" : "!", std::move(message)});
    }
    // The language's text of `key` with its places filled.
    std::string say(std::string_view key, std::initializer_list<std::string_view> args) const {
        return text::withArgs(texts_ ? ownKeyText(*texts_, key) : ownKeyFallback(key), args);
    }
    void checkLoop(int page, const TStringGridAll2& t, int row, const std::string& who);
    void checkRcdTime(int page, int table, const TStringGridAll2& t, int row, int timeColumn,
                      std::string_view type, const std::string& who);

    const TProtocol& protocol_;
    const CheckLimits& limits_;
    const TLStr* texts_;
    std::vector<Finding> findings_;
};

bool rowUsed(const TStringGridAll2& t, int row) {
    for (int c = 0; c < t.colCount(); ++c)
        if (!t.cell(c, row).empty())
            return true;
    return false;
}

bool cellEmpty(const TStringGridAll2& t, int column, int row) {
    return column >= t.colCount() || text::trim(t.cell(column, row)).empty();
}

void Checker::checkLoop(int page, const TStringGridAll2& t, int row, const std::string& who) {
    if (cellEmpty(t, schedule::Zloop, row))
        return;
    const auto zs = cellNumber(t.cell(schedule::Zloop, row));
    std::string type(text::trim(t.cell(schedule::FuseType, row)));
    if (!zs || type.empty())
        return;
    // "C16" names the type and the rating at once.
    std::string rating(text::trim(t.cell(schedule::RatedCurrent, row)));
    const char letter = static_cast<char>(type[0] & ~0x20);
    const bool mcb = (letter == 'B' || letter == 'C' || letter == 'D') &&
                     (type.size() == 1 || text::strictInt(type.substr(1)).has_value());
    if (!mcb) {
        add(page, 0, row, schedule::FuseType, FindingKind::NotEvaluated,
            say("ProtChkFuseType_40", {who, oneLine(type)}));
        return;
    }
    if (rating.empty() && type.size() > 1)
        rating = type.substr(1);
    const auto in = cellNumber(rating);
    if (!in || in->value <= 0)
        return;
    const double inAmps = in->value * toUnit(t, schedule::RatedCurrent, "A", 1.0);
    const int k = letter == 'B' ? 5 : letter == 'C' ? 10 : 20;
    const double limit = limits_.u0 / (k * inAmps);
    const double z = zs->value * toUnit(t, schedule::Zloop, "\xCE\xA9", 1.0);
    // A limit the instrument gave ("< 0.5") is judged by the number it names.
    if (z > limit * (1 + 1e-9))
        add(page, 0, row, schedule::Zloop, FindingKind::LoopTooHigh,
            say("ProtChkZloop_40",
                {who, numberText(z), numberText(limits_.u0), std::to_string(k), numberText(inAmps),
                 numberText(limit), std::string(1, letter)}));
}

void Checker::checkRcdTime(int page, int table, const TStringGridAll2& t, int row, int timeColumn,
                           std::string_view type, const std::string& who) {
    if (cellEmpty(t, timeColumn, row))
        return;
    const auto time = cellNumber(t.cell(timeColumn, row));
    if (!time)
        return;
    if (isDelayedRcdType(type)) {
        add(page, table, row, timeColumn, FindingKind::NotEvaluated,
            say("ProtChkDelayed_40", {who, oneLine(text::trim(type))}));
        return;
    }
    const double ms = time->value * toUnit(t, timeColumn, "s", 1e-3);
    if (ms > limits_.rcdTimeMs * (1 + 1e-9))
        add(page, table, row, timeColumn, FindingKind::RcdTooSlow,
            say("ProtChkRcdSlow_40", {who, numberText(ms), numberText(limits_.rcdTimeMs)}));
}

void Checker::checkSchedule(int page, const TStringGridAll2& t, const TStringGridAll2& rcd) {
    // The RCD table's rows by circuit number: their trip times are judged there, with the type.
    std::set<std::string> inRcdTable;
    for (int r = 2; r < rcd.rowCount(); ++r) {
        if (!rowUsed(rcd, r))
            continue;
        const std::string no(text::trim(rcd.cell(rcdtable::No, r)));
        inRcdTable.insert(no);
        checkRcdTime(page, 1, rcd, r, rcdtable::RcdTime, rcd.cell(rcdtable::Type, r),
                     say("ProtChkRcdNo_20", {oneLine(no)}));
    }
    for (int r = 2; r < t.rowCount(); ++r) {
        if (!rowUsed(t, r) || t.colCount() <= schedule::RcdTime)
            continue;
        const std::string who = say("ProtChkCircuit_20", {oneLine(t.cell(schedule::Circuit, r))});
        if (cellEmpty(t, schedule::Riso, r)) {
            add(page, 0, r, schedule::Riso, FindingKind::NotMeasured,
                say("ProtChkNoRiso_40", {who}));
        } else if (const auto riso = cellNumber(t.cell(schedule::Riso, r))) {
            const double mohm = riso->value * toUnit(t, schedule::Riso, "\xCE\xA9", 1e6);
            if (riso->sign != '>' && mohm < limits_.risoMin * (1 - 1e-9))
                add(page, 0, r, schedule::Riso, FindingKind::InsulationLow,
                    say("ProtChkRisoLow_40", {who, numberText(mohm), numberText(limits_.risoMin)}));
        }
        if (cellEmpty(t, schedule::RLow, r) && cellEmpty(t, schedule::Zloop, r))
            add(page, 0, r, schedule::RLow, FindingKind::NotMeasured,
                say("ProtChkNoLoop_40", {who}));
        checkLoop(page, t, r, who);
        if (!inRcdTable.count(std::string(text::trim(t.cell(schedule::No, r)))))
            checkRcdTime(page, 0, t, r, schedule::RcdTime, {}, who);
    }
}

void Checker::checkFailures(const ProtocolSource& source) {
    const ProtocolPlaces places(protocol_, source);
    const ProtocolPlan& plan = places.plan();
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const PlaceGroup& group = plan.groups[g];
        const GroupPages& at = places.groups()[g];
        if (!at.measurement)
            continue;
        const PageKind kind = measurementKindOf(group.form);
        const bool rod = group.form == PageKind::LightningRod;
        const int keyColumn = rod ? rodtable::Joint : schedule::Circuit;
        const int page = at.measurement;
        for (size_t k = 0; k < group.places.size(); ++k) {
            const NodeHandle place = group.places[k];
            const std::string name = sanitiseNodeName(source.tree.text(place));
            const int row = at.rows[k];
            if (row < 0)
                continue; // the place has no row (yet): nothing to mark
            std::set<int> marked;
            for (int r : placeRows(source, place)) {
                bool failed = resultFails(source.results, r);
                const std::string& t8 = source.results.cell(col::TValues, r);
                for (int i = 1, n = text::countFields(t8); i <= n && !failed; ++i)
                    failed = text::lowerAscii(text::trim(text::fieldView(t8, i))) == "fail";
                if (!failed)
                    continue;
                const int function = functionOf(source.results, r);
                int column = keyColumn;
                // The first column the function feeds; a function that feeds none marks the
                // place's name.
                for (const ColumnSource& s : columnSources()) {
                    if (s.page == kind && s.table == 0 &&
                        std::find(s.functions.begin(), s.functions.end(), function) !=
                            s.functions.end()) {
                        column = s.column;
                        break;
                    }
                }
                if (!marked.insert(column).second)
                    continue;
                add(page, 0, row, column, FindingKind::Failed,
                    say("ProtChkFailed_40",
                        {say(rod ? "ProtChkJoint_20" : "ProtChkCircuit_20", {name}),
                         oneLine(functionNameLines(source.namef.function(function), " "))}));
            }
        }
    }
}

std::vector<Finding> Checker::take() {
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.page, a.table, a.row, a.column) <
               std::tie(b.page, b.table, b.row, b.column);
    });
    return std::move(findings_);
}

} // namespace

CheckLimits readCheckLimits(const PrivateProfile& settings) {
    CheckLimits limits;
    const auto ini = IniDocument::load(settings.path());
    auto read = [&ini](std::string_view key, double& value) {
        const auto number = text::strictNumber(ini ? ini->read(CheckLimits::Section, key) : "");
        if (number && *number > 0 && *number < 1e9)
            value = *number;
    };
    read("U0", limits.u0);
    read("RisoMin", limits.risoMin);
    read("RcdTime", limits.rcdTimeMs);
    return limits;
}

const char* findingKindName(FindingKind kind) {
    switch (kind) {
    case FindingKind::NotMeasured:
        return "not-measured";
    case FindingKind::Failed:
        return "failed";
    case FindingKind::InsulationLow:
        return "insulation-low";
    case FindingKind::LoopTooHigh:
        return "loop-too-high";
    case FindingKind::RcdTooSlow:
        return "rcd-too-slow";
    case FindingKind::NotEvaluated:
        return "not-evaluated";
    }
    return "?";
}

std::vector<Finding> checkProtocol(const TProtocol& protocol, const CheckLimits& limits,
                                   const ProtocolSource* source, const TLStr* texts) {
    Checker checker(protocol, limits, texts);
    const auto& directory = protocol.directory();
    for (size_t i = 0; i < directory.size(); ++i) {
        if (directory[i].kind != PageKind::BlockMeasurement)
            continue;
        const TMeasurementPage* m = protocol.measurementPage(directory[i]);
        if (m)
            checker.checkSchedule(static_cast<int>(i) + 1, m->table(0), m->table(1));
    }
    if (source)
        checker.checkFailures(*source);
    return checker.take();
}

} // namespace zarn
