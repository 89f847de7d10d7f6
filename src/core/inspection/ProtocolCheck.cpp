// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolCheck.h"

#include "core/app/ResultsView.h"
#include "core/app/ValueEntry.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/NamefTables.h"
#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace zarn {

namespace {

constexpr std::string_view Ohm = "\xCE\xA9";

// A cell's value, read as an electrician writes it: the sign of a limit ("> 999"), the number
// with "," or "." as separator, and a unit after it ("16 A", "0,45 Ω").
struct Reading {
    double value = 0; // in the unit the check asks for
    char sign = 0;    // '>' or '<' for a limit
    int decimals = 0; // of the number as written; -1 when a unit was converted
    bool comma = false;
    std::string number; // the number as written
};

int decimalsOf(std::string_view number) {
    const auto sep = number.find_first_of(".,");
    return sep == std::string_view::npos ? 0 : static_cast<int>(number.size() - sep - 1);
}

// The value of `cell` in the unit `base` × `factor` wants: the unit written after the number
// decides, else the column's unit row (`columnUnit`), else the value is taken to be in the
// wanted unit. Nothing when the cell holds no number, or one in a unit of another base.
std::optional<Reading> readValue(std::string_view cell, std::string_view columnUnit,
                                 std::string_view base, double factor) {
    std::string_view t = text::trim(cell);
    Reading r;
    if (!t.empty() && (t.front() == '>' || t.front() == '<')) {
        r.sign = t.front();
        t = text::trim(t.substr(1));
    }
    size_t end = 0;
    while (end < t.size() && ((t[end] >= '0' && t[end] <= '9') || t[end] == '.' || t[end] == ','))
        ++end;
    const std::string_view number = t.substr(0, end);
    const std::string_view unit = text::trim(t.substr(end));
    const auto v = text::strictNumber(number);
    if (!v)
        return std::nullopt;
    const UnitScale written = unitScale(unit);
    if (!unit.empty() && written.base != base)
        return std::nullopt;
    const UnitScale s = unit.empty() ? unitScale(text::trim(columnUnit)) : written;
    const double scale = s.base == base ? s.factor / factor : 1.0;
    r.value = *v * scale;
    r.decimals = scale == 1.0 ? decimalsOf(number) : -1;
    r.comma = number.find(',') != std::string_view::npos;
    r.number = std::string(number);
    return r;
}

std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// A number of a finding, with the decimal separator of the value it is about.
std::string numberText(double v, bool comma) {
    std::string s = formatCellNumber(v);
    return comma ? text::replaceChar(s, '.', ',') : s;
}

// The value as the finding names it: as the cell writes it when it is in the unit named, else
// converted.
std::string valueText(const Reading& r) {
    std::string number = r.decimals >= 0 ? r.number : numberText(r.value, r.comma);
    return r.sign ? std::string(1, r.sign) + " " + number : number;
}

// `v` with `decimals` decimals at most, rounded down or up.
double roundTo(double v, int decimals, bool down) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    return (down ? std::floor(scaled + 1e-9) : std::ceil(scaled - 1e-9)) / scale;
}

// A limit as a finding gives it: to the decimals of the value it is compared with, with three
// significant digits at least, rounded to the side that keeps the finding true (an upper limit
// down, a lower one up), so that "1.44 is above 1.43" never reads "above 1.44". When the value
// is a limit itself and the rounded limit would look like it, one more decimal is given.
std::string limitText(double limit, const Reading& value, bool upper) {
    int decimals = std::max(value.decimals, 0);
    if (limit > 0)
        decimals = std::max(decimals, 2 - static_cast<int>(std::floor(std::log10(limit))));
    decimals = std::min(decimals, 6);
    double shown = roundTo(limit, decimals, upper);
    while (decimals < 6 && std::abs(shown - value.value) < 1e-12 &&
           std::abs(limit - value.value) > 1e-12)
        shown = roundTo(limit, ++decimals, upper);
    return numberText(shown, value.comma);
}

enum class Verdict { Pass, Fault, EitherSide };

// A value against an upper limit (a fault above it) or a lower one (a fault below it). A
// value given as a limit is a fault only when every value it stands for is one, and passes
// only when every one passes.
Verdict judge(const Reading& r, double limit, bool upper) {
    const double hi = limit * (1 + 1e-9);
    const double lo = limit * (1 - 1e-9);
    if (upper) {
        if (r.sign == '>')
            return r.value >= lo ? Verdict::Fault : Verdict::EitherSide;
        if (r.sign == '<')
            return r.value <= hi ? Verdict::Pass : Verdict::EitherSide;
        return r.value > hi ? Verdict::Fault : Verdict::Pass;
    }
    if (r.sign == '<')
        return r.value <= hi ? Verdict::Fault : Verdict::EitherSide;
    if (r.sign == '>')
        return r.value >= lo ? Verdict::Pass : Verdict::EitherSide;
    return r.value < lo ? Verdict::Fault : Verdict::Pass;
}

// A fuse as its type and In cells give it: "C", "c", "C 16", "C16", "gG"; "16", "16A",
// "16 A", "16,0".
struct Fuse {
    std::string type; // the letters, as typed
    char letter = 0;  // 'B', 'C' or 'D' for a miniature circuit breaker
    double in = 0;    // A; 0 when neither cell gives it
    bool readable = false;
    // A rating written in another unit than A ("16 mA"): in the type's cell or In's.
    int otherUnitColumn = -1;
    // The type's own rating ("C 16") and In, as written, when they differ.
    std::string typeRating, inRating;
};

Fuse readFuse(std::string_view typeCell, std::string_view inCell, std::string_view inUnit) {
    Fuse f;
    const std::string_view t = text::trim(typeCell);
    size_t letters = 0;
    while (letters < t.size() && ((t[letters] | 0x20) >= 'a' && (t[letters] | 0x20) <= 'z'))
        ++letters;
    const std::string_view rest = text::trim(t.substr(letters));
    std::optional<Reading> rating;
    if (!rest.empty()) {
        rating = readValue(rest, "A", "A", 1.0);
        if (!rating || rating->sign)
            return f; // "C?" or "C >16": no fuse the checks can read
    }
    if (letters == 0)
        return f;
    f.type = std::string(t.substr(0, letters));
    if (letters == 1) {
        const char upper = static_cast<char>(t[0] & ~0x20);
        if (upper == 'B' || upper == 'C' || upper == 'D')
            f.letter = upper;
    }
    // A rating converted from another unit (decimals -1) is no rating in A: "16 mA" is a slip
    // of the pen far more often than a fuse of 0.016 A.
    if (rating && rating->decimals < 0) {
        f.otherUnitColumn = schedule::FuseType;
        return f;
    }
    if (!text::trim(inCell).empty()) {
        const auto in = readValue(inCell, inUnit, "A", 1.0);
        if (!in || in->sign)
            return f;
        if (in->decimals < 0) {
            f.otherUnitColumn = schedule::RatedCurrent;
            return f;
        }
        // Two ratings that disagree: which one holds is the inspector's to say.
        if (rating && std::abs(rating->value - in->value) > 1e-9 * in->value) {
            f.typeRating = rating->number;
            f.inRating = in->number;
            return f;
        }
        f.in = in->value;
    } else if (rating) {
        f.in = rating->value;
    }
    f.readable = f.in > 0;
    return f;
}

// The multiple of In at which a miniature circuit breaker trips at once (Ia = k × In).
int tripFactor(const Fuse& fuse) {
    return fuse.letter == 'B' ? 5 : fuse.letter == 'C' ? 10 : 20;
}

// The disconnection condition's highest loop impedance for a readable B, C or D fuse, in Ω.
double loopLimit(const Fuse& fuse, const CheckLimits& limits) {
    return limits.loopFactor * limits.cmin * limits.u0 / (tripFactor(fuse) * fuse.in);
}

// The fuse of a schedule row.
Fuse fuseOf(const TStringGridAll2& t, int row) {
    // Views of the cells, not copies: a cell outside the grid reads as empty.
    return readFuse(t.cell(schedule::FuseType, row), t.cell(schedule::RatedCurrent, row),
                    t.cell(schedule::RatedCurrent, 1));
}

// The place of each schedule row, (directory entry from 1, row) to place, as the fill ties
// them (ProtocolPlaces.h).
using SchedulePlaces = std::map<std::pair<int, int>, NodeHandle>;
SchedulePlaces schedulePlaces(const ProtocolPlaces& places) {
    SchedulePlaces out;
    const ProtocolPlan& plan = places.plan();
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const PlaceGroup& group = plan.groups[g];
        const GroupPages& at = places.groups()[g];
        if (group.form != PageKind::Block || !at.measurement)
            continue;
        for (size_t i = 0; i < group.places.size(); ++i)
            if (at.rows[i] >= 0)
                out.emplace(std::pair{at.measurement, at.rows[i]}, group.places[i]);
    }
    return out;
}

// The column a failed result of `function` marks: the one its result (letter R) feeds, as an
// RCD trip time marks tΔ, not the IΔN it was set to; else the first it feeds; a function that
// feeds none marks the place's name (`keyColumn`).
int failedColumn(PageKind kind, int function, int keyColumn) {
    int column = -1;
    for (const ColumnSource& s : columnSources()) {
        if (s.page != kind || s.table != 0 ||
            std::find(s.functions.begin(), s.functions.end(), function) == s.functions.end())
            continue;
        if (s.letterColumn == col::RValues)
            return s.column;
        if (column < 0)
            column = s.column;
    }
    return column < 0 ? keyColumn : column;
}

class Checker {
public:
    Checker(const CheckLimits& limits, const TLStr* texts, bool messages, int codePage)
        : limits_(limits), texts_(texts), messages_(messages), codePage_(codePage) {}

    // The source whose results give the test voltages of insulation tests.
    // `places`: the source's places tied to the protocol's rows.
    void useSource(const ProtocolSource& source, const ProtocolPlaces& places) {
        source_ = &source;
        tied_ = &places;
    }
    void checkSchedule(int page, const TStringGridAll2& schedule, const TStringGridAll2& rcd);
    void checkFailures();
    void checkBlockCounts(const TProtocol& protocol);
    std::vector<Finding> take();

private:
    void add(int page, int table, int row, int column, FindingKind kind, std::string message) {
        findings_.push_back({page, table, row, column, kind,
                             kind == FindingKind::NotEvaluated ? "?" : "!", std::move(message)});
    }
    // The language's text of `key` with its places filled, as UTF-8: names and cells are
    // the document's bytes, read in its code page.
    std::string say(std::string_view key, std::initializer_list<std::string_view> args) const {
        if (!messages_)
            return {};
        return utf8Message(texts_ ? ownKeyText(*texts_, key) : ownKeyFallback(key), args,
                           codePage_);
    }
    // The value of a cell, or a finding that it is none; nothing for an empty cell.
    std::optional<Reading> value(int page, int table, const TStringGridAll2& t, int row, int column,
                                 std::string_view base, double factor, std::string_view quantity,
                                 const std::string& who);
    // A finding for a value that cannot be judged against its limit.
    void eitherSide(int page, int table, int row, int column, const std::string& who,
                    std::string_view quantity, const Reading& r, std::string_view unit,
                    const std::string& limit);
    // A cell that holds the instrument's "OVER" or "FAIL" instead of a number, judged by the
    // column's direction (ProtocolMapping.h): above the range where higher is worse is a
    // finding of `overKind`, where higher is better the best reading; FAIL fails either way.
    // True when the cell holds such a text, which then needs no other check.
    bool beyondRange(int page, int table, const TStringGridAll2& t, int row, int column,
                     FindingKind overKind, std::string_view quantity, const std::string& who);
    void checkRiso(int page, const TStringGridAll2& t, int row, const std::string& who);
    void checkLoop(int page, const TStringGridAll2& t, int row, const std::string& who);
    void checkRcdTime(int page, int table, const TStringGridAll2& t, int row, int timeColumn,
                      std::string_view type, const std::string& who);

    const CheckLimits& limits_;
    const TLStr* texts_;
    bool messages_;
    int codePage_;
    const ProtocolSource* source_ = nullptr;
    const ProtocolPlaces* tied_ = nullptr;
    // The source's places of the schedule rows, looked up at the first Riso that needs its
    // test voltage.
    std::optional<SchedulePlaces> places_;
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

std::optional<Reading> Checker::value(int page, int table, const TStringGridAll2& t, int row,
                                      int column, std::string_view base, double factor,
                                      std::string_view quantity, const std::string& who) {
    if (cellEmpty(t, column, row))
        return std::nullopt;
    auto r = readValue(t.cell(column, row), t.cell(column, 1), base, factor);
    if (!r)
        add(page, table, row, column, FindingKind::NotEvaluated,
            say("ProtChkUnreadable_40", {who, quantity, oneLine(text::trim(t.cell(column, row)))}));
    return r;
}

void Checker::eitherSide(int page, int table, int row, int column, const std::string& who,
                         std::string_view quantity, const Reading& r, std::string_view unit,
                         const std::string& limit) {
    add(page, table, row, column, FindingKind::NotEvaluated,
        say("ProtChkEitherSide_40", {who, quantity, valueText(r), unit, limit}));
}

bool Checker::beyondRange(int page, int table, const TStringGridAll2& t, int row, int column,
                          FindingKind overKind, std::string_view quantity, const std::string& who) {
    if (cellEmpty(t, column, row))
        return false;
    const std::string_view cell = t.cell(column, row);
    if (isFailText(cell)) {
        add(page, table, row, column, FindingKind::Failed,
            say("ProtChkFailText_40", {who, quantity}));
        return true;
    }
    if (!isOverRange(cell))
        return false;
    const auto worst = worstOf(PageKind::BlockMeasurement, table, column);
    if (!worst || !overRangeFails(*worst))
        return true;
    add(page, table, row, column, overKind,
        overKind == FindingKind::RcdTooSlow ? say("ProtChkRcdNoTrip_40", {who})
                                            : say("ProtChkOverRange_40", {who, quantity}));
    return true;
}

void Checker::checkRiso(int page, const TStringGridAll2& t, int row, const std::string& who) {
    if (cellEmpty(t, schedule::Riso, row)) {
        add(page, 0, row, schedule::Riso, FindingKind::NotMeasured, say("ProtChkNoRiso_40", {who}));
        return;
    }
    if (beyondRange(page, 0, t, row, schedule::Riso, FindingKind::InsulationLow, "Riso", who))
        return;
    const auto riso = value(page, 0, t, row, schedule::Riso, Ohm, 1e6, "Riso", who);
    if (!riso)
        return;
    // A value that meets the general limit meets the lower one of a test at 250 V too.
    if (judge(*riso, limits_.risoMin, false) == Verdict::Pass)
        return;
    std::optional<double> voltage;
    if (source_) {
        if (!places_)
            places_ = schedulePlaces(*tied_);
        if (const auto place = places_->find({page, row}); place != places_->end())
            voltage = risoTestVoltage(*source_, place->second);
    }
    const double limit = risoLimit(voltage, limits_);
    const std::string limitShown = limitText(limit, *riso, false);
    switch (judge(*riso, limit, false)) {
    case Verdict::Pass:
        break;
    case Verdict::Fault:
        add(page, 0, row, schedule::Riso, FindingKind::InsulationLow,
            voltage ? say("ProtChkRisoLowAt_40",
                          {who, valueText(*riso), limitShown, numberText(*voltage, riso->comma)})
                    : say("ProtChkRisoLow_40", {who, valueText(*riso), limitShown}));
        break;
    case Verdict::EitherSide:
        eitherSide(page, 0, row, schedule::Riso, who, "Riso", *riso, "M\xCE\xA9", limitShown);
        break;
    }
}

void Checker::checkLoop(int page, const TStringGridAll2& t, int row, const std::string& who) {
    // An open loop fails whatever the fuse.
    if (beyondRange(page, 0, t, row, schedule::Zloop, FindingKind::LoopTooHigh, "Zloop", who))
        return;
    const auto zs = value(page, 0, t, row, schedule::Zloop, Ohm, 1.0, "Zloop", who);
    if (!zs)
        return;
    const Fuse fuse = fuseOf(t, row);
    if (!fuse.type.empty() && !fuse.letter) {
        add(page, 0, row, schedule::FuseType, FindingKind::NotEvaluated,
            say("ProtChkFuseType_40", {who, oneLine(fuse.type)}));
        return;
    }
    if (fuse.otherUnitColumn >= 0) {
        add(page, 0, row, fuse.otherUnitColumn, FindingKind::NotEvaluated,
            say("ProtChkInUnit_40", {who}));
        return;
    }
    if (!fuse.typeRating.empty()) {
        add(page, 0, row, schedule::RatedCurrent, FindingKind::NotEvaluated,
            say("ProtChkFuseRating_40", {who, fuse.typeRating, fuse.inRating}));
        return;
    }
    if (!fuse.readable) {
        // The cell to fill in: the type when it is what is missing, else In.
        const int column = fuse.type.empty() ? schedule::FuseType : schedule::RatedCurrent;
        add(page, 0, row, column, FindingKind::NotEvaluated, say("ProtChkFuseMissing_40", {who}));
        return;
    }
    const int k = tripFactor(fuse);
    const double limit = loopLimit(fuse, limits_);
    // How the limit was computed: the factors that are not 1, U0, k and In.
    const bool comma = zs->comma;
    std::string how;
    for (double f : {limits_.loopFactor, limits_.cmin})
        if (f != 1.0)
            how += numberText(f, comma) + " \xC3\x97 ";
    how += numberText(limits_.u0, comma) + " V / (" + std::to_string(k) + " \xC3\x97 " +
           numberText(fuse.in, comma) + " A) = " + limitText(limit, *zs, true);
    switch (judge(*zs, limit, true)) {
    case Verdict::Pass:
        break;
    case Verdict::Fault:
        add(page, 0, row, schedule::Zloop, FindingKind::LoopTooHigh,
            say("ProtChkZloop_40", {who, valueText(*zs), how, std::string(1, fuse.letter)}));
        break;
    case Verdict::EitherSide:
        eitherSide(page, 0, row, schedule::Zloop, who, "Zloop", *zs, Ohm, how);
        break;
    }
}

void Checker::checkRcdTime(int page, int table, const TStringGridAll2& t, int row, int timeColumn,
                           std::string_view type, const std::string& who) {
    if (beyondRange(page, table, t, row, timeColumn, FindingKind::RcdTooSlow, "t\xCE\x94", who))
        return;
    const auto time = value(page, table, t, row, timeColumn, "s", 1e-3, "t\xCE\x94", who);
    if (!time)
        return;
    const bool delayed = isDelayedRcdType(type);
    const double limit = delayed ? limits_.rcdTimeDelayedMs : limits_.rcdTimeMs;
    const std::string limitShown = limitText(limit, *time, true);
    switch (judge(*time, limit, true)) {
    case Verdict::Pass:
        break;
    case Verdict::Fault:
        add(page, table, row, timeColumn, FindingKind::RcdTooSlow,
            delayed ? say("ProtChkRcdSlowDelayed_40",
                          {who, valueText(*time), limitShown, oneLine(text::trim(type))})
                    : say("ProtChkRcdSlow_40", {who, valueText(*time), limitShown}));
        break;
    case Verdict::EitherSide:
        eitherSide(page, table, row, timeColumn, who, "t\xCE\x94", *time, "ms", limitShown);
        break;
    }
}

void Checker::checkSchedule(int page, const TStringGridAll2& t, const TStringGridAll2& rcd) {
    // Rows of places no longer measured are last time's: they are not checked, nor their RCDs.
    std::set<int> gone = FilledCells(t).goneRows();
    if (tied_) {
        for (const GroupPages& g : tied_->groups())
            if (g.measurement == page)
                gone.insert(g.goneRows.begin(), g.goneRows.end());
        for (const GonePage& g : tied_->gonePages())
            if (g.measurement == page)
                gone.insert(g.goneRows.begin(), g.goneRows.end());
    }
    std::set<std::string> goneNumbers, measuredNumbers;
    for (int r = 2; r < t.rowCount(); ++r)
        (gone.count(r) ? goneNumbers : measuredNumbers)
            .insert(std::string(text::trim(t.cell(schedule::No, r))));
    // The RCD table's rows by circuit number: their trip times are judged there, with the type.
    std::map<std::string, int> inRcdTable;
    for (int r = 2; r < rcd.rowCount(); ++r) {
        if (!rowUsed(rcd, r))
            continue;
        const std::string no(text::trim(rcd.cell(rcdtable::No, r)));
        if (goneNumbers.count(no) && !measuredNumbers.count(no))
            continue;
        inRcdTable.emplace(no, r);
        checkRcdTime(page, 1, rcd, r, rcdtable::RcdTime, rcd.cell(rcdtable::Type, r),
                     say("ProtChkRcdNo_20", {oneLine(no)}));
    }
    for (int r = 2; r < t.rowCount(); ++r) {
        if (!rowUsed(t, r) || t.colCount() <= schedule::RcdTime || gone.count(r))
            continue;
        const std::string who =
            messages_ ? say("ProtChkCircuit_20", {oneLine(t.cell(schedule::Circuit, r))})
                      : std::string();
        checkRiso(page, t, r, who);
        if (cellEmpty(t, schedule::RLow, r) && cellEmpty(t, schedule::Zloop, r))
            add(page, 0, r, schedule::RLow, FindingKind::NotMeasured,
                say("ProtChkNoLoop_40", {who}));
        beyondRange(page, 0, t, r, schedule::RLow, FindingKind::Failed, "R LOW", who);
        checkLoop(page, t, r, who);
        // A trip time is checked wherever it stands: in the RCD table (with its type), else in
        // the schedule; both holding one that differs is named.
        const auto it = inRcdTable.find(std::string(text::trim(t.cell(schedule::No, r))));
        const int rcdRow = it == inRcdTable.end() ? -1 : it->second;
        if (rcdRow < 0 || cellEmpty(rcd, rcdtable::RcdTime, rcdRow)) {
            checkRcdTime(page, 0, t, r, schedule::RcdTime,
                         rcdRow < 0 ? std::string_view() : rcd.cell(rcdtable::Type, rcdRow), who);
        } else if (!cellEmpty(t, schedule::RcdTime, r)) {
            const std::string_view here = t.cell(schedule::RcdTime, r);
            const std::string_view there = rcd.cell(rcdtable::RcdTime, rcdRow);
            const auto a = readCellNumber(here, t.cell(schedule::RcdTime, 1), "s", 1e-3);
            const auto b = readCellNumber(there, rcd.cell(rcdtable::RcdTime, 1), "s", 1e-3);
            const bool same =
                a && b ? a->sign == b->sign && std::abs(a->value - b->value) <=
                                                   1e-9 * std::max(std::abs(a->value), 1.0)
                       : text::trim(here) == text::trim(there);
            if (!same)
                add(page, 0, r, schedule::RcdTime, FindingKind::TripTimesDiffer,
                    say("ProtChkRcdDiffer_40",
                        {who, oneLine(text::trim(here)), oneLine(text::trim(there))}));
        }
    }
}

void Checker::checkFailures() {
    const ProtocolSource& source = *source_;
    const ProtocolPlaces& places = *tied_;
    const ProtocolPlan& plan = places.plan();
    // The places in the tree's order, whose rows follow one another.
    PlaceResultRows resultRows(source);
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
            const int row = at.rows[k];
            if (row < 0)
                continue; // the place has no row (yet): nothing to mark
            std::set<int> marked;
            for (const auto& [r, function] : resultRows.of(place)) {
                bool failed = resultFails(source.results, r);
                const std::string& t8 = source.results.cell(col::TValues, r);
                for (int i = 1, n = text::countFields(t8); i <= n && !failed; ++i)
                    failed = text::lowerAscii(text::trim(text::fieldView(t8, i))) == "fail";
                if (!failed)
                    continue;
                const int column = failedColumn(kind, function, keyColumn);
                if (!marked.insert(column).second)
                    continue;
                // One finding per cell: a fault the checks found there already says it (an
                // over-range reading in its own words); one they could not judge gives way.
                const auto same =
                    std::find_if(findings_.begin(), findings_.end(), [&](const Finding& f) {
                        return f.page == page && f.table == 0 && f.row == row && f.column == column;
                    });
                if (same != findings_.end()) {
                    if (same->kind != FindingKind::NotEvaluated &&
                        same->kind != FindingKind::NotMeasured)
                        continue;
                    findings_.erase(same);
                }
                add(page, 0, row, column, FindingKind::Failed,
                    say("ProtChkFailed_40",
                        {say(rod ? "ProtChkJoint_20" : "ProtChkCircuit_20",
                             {messages_ ? sanitiseNodeName(source.tree.text(place)) : ""}),
                         oneLine(functionNameLines(source.namef.function(function), " "))}));
            }
        }
    }
}

// A count the inspector typed stays as typed; one that no longer says what the results hold
// (last year's, kept by a reception into the earlier inspection) is named. A count that is
// no whole number is the inspector's own words, and is left alone.
void Checker::checkBlockCounts(const TProtocol& protocol) {
    const ProtocolPlan& plan = tied_->plan();
    const auto& directory = protocol.directory();
    for (size_t i = 0; i < directory.size(); ++i) {
        if (directory[i].kind != PageKind::Object)
            continue;
        const TFormPage* page = protocol.formPage(directory[i]);
        if (!page || std::find(plan.objects.begin(), plan.objects.end(), page->objectName) ==
                         plan.objects.end())
            continue;
        const std::string_view written = text::trim(page->edit(TObjPage::BlockCountEdit));
        const auto number = text::strictNumber(written);
        if (!number || *number < 0 || *number != std::floor(*number) ||
            written.find_first_of(".,") != std::string_view::npos)
            continue;
        const int held = blockCount(plan, page->objectName);
        if (*number != held)
            add(static_cast<int>(i) + 1, Finding::FormField, 0, TObjPage::BlockCountEdit,
                FindingKind::BlockCount,
                say("ProtChkBlockCount_40", {written, std::to_string(held)}));
    }
}

std::vector<Finding> Checker::take() {
    // A cell with a fault needs no word that its text is no value.
    std::set<std::tuple<int, int, int, int>> faults;
    for (const Finding& f : findings_)
        if (f.kind != FindingKind::NotEvaluated)
            faults.insert({f.page, f.table, f.row, f.column});
    std::erase_if(findings_, [&faults](const Finding& f) {
        return f.kind == FindingKind::NotEvaluated &&
               faults.count({f.page, f.table, f.row, f.column});
    });
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.page, a.table, a.row, a.column) <
               std::tie(b.page, b.table, b.row, b.column);
    });
    return std::move(findings_);
}

} // namespace

std::optional<CellNumber> readCellNumber(std::string_view cell, std::string_view columnUnit,
                                         std::string_view base, double factor) {
    const auto r = readValue(cell, columnUnit, base, factor);
    if (!r)
        return std::nullopt;
    return CellNumber{r->value, r->sign};
}

std::optional<double> risoTestVoltage(const ProtocolSource& source, NodeHandle place) {
    std::vector<PlaceResultRows::Row> rows;
    for (int row : placeRows(source, place))
        rows.push_back({row, functionOf(source.results, row)});
    return risoTestVoltage(source, rows);
}

std::optional<double> risoTestVoltage(const ProtocolSource& source,
                                      const std::vector<PlaceResultRows::Row>& rows) {
    constexpr int Insulation = 3;
    constexpr int TestVoltage = 5; // Um
    std::optional<double> highest;
    for (const auto& [row, function] : rows) {
        if (function != Insulation)
            continue;
        std::optional<double> voltage;
        const std::string& cell = source.results.cell(col::PValues, row);
        for (int i = 1, n = text::countFields(cell); i <= n && !voltage; ++i) {
            const ParsedEntry entry = parseEntry(text::fieldView(cell, i));
            const UnitScale unit = unitScale(source.namef.unit(entry.unit));
            const auto number = text::strictNumber(entry.value);
            if (!entry.literal && entry.quantity == TestVoltage && number && unit.base == "V")
                voltage = *number * unit.factor;
        }
        if (!voltage)
            return std::nullopt;
        highest = std::max(highest.value_or(0.0), *voltage);
    }
    return highest;
}

double risoLimit(std::optional<double> testVoltage, const CheckLimits& limits) {
    const bool selv = testVoltage && *testVoltage <= CheckLimits::SelvTestVoltage * (1 + 1e-9);
    return selv ? std::min(CheckLimits::RisoSelv, limits.risoMin) : limits.risoMin;
}

std::optional<double> scheduleLimit(const TStringGridAll2& schedule, int row, int column,
                                    std::string_view rcdType, std::optional<double> testVoltage,
                                    const CheckLimits& limits) {
    switch (column) {
    case schedule::Riso:
        return risoLimit(testVoltage, limits);
    case schedule::Zloop: {
        const Fuse fuse = fuseOf(schedule, row);
        if (!fuse.letter || !fuse.readable)
            return std::nullopt;
        return loopLimit(fuse, limits);
    }
    case schedule::RcdTime:
        return isDelayedRcdType(rcdType) ? limits.rcdTimeDelayedMs : limits.rcdTimeMs;
    default:
        return std::nullopt;
    }
}

CheckLimits readCheckLimits(const PrivateProfile& settings) {
    CheckLimits limits;
    const auto ini = IniDocument::load(settings.path());
    auto read = [&ini, &limits](std::string_view key, double& value, double max) {
        const std::string written(
            text::trim(ini ? ini->read(CheckLimits::Section, key) : std::string()));
        if (written.empty())
            return;
        const auto number = text::settingNumber(written);
        if (number && *number > 0 && *number <= max)
            value = *number;
        else
            limits.unreadable.push_back({std::string(key), written, value});
    };
    constexpr double Any = 1e9;
    read("U0", limits.u0, Any);
    read("RisoMin", limits.risoMin, Any);
    read("RcdTime", limits.rcdTimeMs, Any);
    read("RcdTimeDelayed", limits.rcdTimeDelayedMs, Any);
    read("Cmin", limits.cmin, 2.0);
    read("LoopFactor", limits.loopFactor, 2.0);
    return limits;
}

std::string unreadableSettingText(const UnreadableSetting& setting, const TLStr* texts) {
    const std::string_view key = "ProtChkBadSetting_40";
    return text::withArgs(texts ? ownKeyText(*texts, key) : ownKeyFallback(key),
                          {std::string(CheckLimits::Section), setting.key, oneLine(setting.text),
                           formatCellNumber(setting.used)});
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
    case FindingKind::BlockCount:
        return "block-count";
    case FindingKind::TripTimesDiffer:
        return "trip-times-differ";
    }
    return "?";
}

namespace {

std::vector<Finding> runChecks(const TProtocol& protocol, const CheckLimits& limits,
                               const ProtocolSource* source, const ProtocolPlaces* places,
                               const TLStr* texts, int codePage, bool messages = true) {
    Checker checker(limits, texts, messages, codePage);
    if (source)
        checker.useSource(*source, *places);
    const auto& directory = protocol.directory();
    for (size_t i = 0; i < directory.size(); ++i) {
        if (directory[i].kind != PageKind::BlockMeasurement)
            continue;
        const TMeasurementPage* m = protocol.measurementPage(directory[i]);
        if (m)
            checker.checkSchedule(static_cast<int>(i) + 1, m->table(0), m->table(1));
    }
    if (source) {
        checker.checkFailures();
        checker.checkBlockCounts(protocol);
    }
    return checker.take();
}

} // namespace

std::vector<Finding> checkProtocol(const TProtocol& protocol, const CheckLimits& limits,
                                   const ProtocolSource* source, const TLStr* texts, int codePage) {
    if (!source)
        return runChecks(protocol, limits, nullptr, nullptr, texts, codePage);
    const ProtocolPlaces places(protocol, *source);
    return runChecks(protocol, limits, source, &places, texts, codePage);
}

std::vector<Finding> checkProtocol(const TProtocol& protocol, const CheckLimits& limits,
                                   const ProtocolSource& source, const ProtocolPlaces& places,
                                   const TLStr* texts, int codePage) {
    return runChecks(protocol, limits, &source, &places, texts, codePage);
}

std::vector<Finding> protocolFaults(const TProtocol& protocol, const CheckLimits& limits,
                                    const ProtocolSource& source, const ProtocolPlaces& places) {
    return runChecks(protocol, limits, &source, &places, nullptr, 1252, false);
}

} // namespace zarn
