// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl diff OLD NEW [--tolerance PCT] [--json] [--only-changes] [--force]: what changed between
// two inspections. Exit 0: no change that matters; 1: changes; 2: usage or trouble, as diff does.
#include "Command.h"
#include "DocumentLoader.h"
#include "InspectionSource.h"
#include "TextTable.h"
#include "core/base/TextRoutines.h"
#include "core/compare/ComparedInspection.h"
#include "core/lang/TextEncoding.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace zarnctl {
namespace {

using json = nlohmann::ordered_json;
using namespace zarn;

constexpr int ExitSame = 0;
constexpr int ExitChanged = 1;
constexpr int ExitTrouble = 2;

// The count, then the word for it: plural(1, "new failure", "new failures") gives "1 new failure"
// and plural(3, ...) gives "3 new failures". Callers pass one word twice where it has no plural
// form.
std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The pairing counts come before the semicolon and the failure tracking after it, e.g. "5
// unchanged, 2 changed, 0 new, 1 gone; 1 new failure, 0 failures fixed, 2 still failing".
std::string summaryLine(const ComparisonSummary& s) {
    return plural(s.unchanged, "unchanged", "unchanged") + ", " +
           plural(s.changed, "changed", "changed") + ", " + plural(s.added, "new", "new") + ", " +
           plural(s.gone, "gone", "gone") + "; " +
           plural(s.newFailures, "new failure", "new failures") + ", " +
           plural(s.fixedFailures, "failure fixed", "failures fixed") + ", " +
           plural(s.stillFailing, "still failing", "still failing");
}

// JSON as nlohmann's dump(2) prints it, written straight into a string. A tree of small
// objects for each of 10,000 results cost more than the comparison itself.
class JsonWriter {
public:
    // `depth`: the nesting of the value written, for its indentation.
    JsonWriter(std::string& out, size_t depth) : out_(out), depth_(depth) {}
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The key goes on its own line; afterKey_ then makes the next value's item() add nothing, so
    // the value stays on the key's line after ": ".
    void key(std::string_view name) {
        item();
        string(name);
        out_ += ": ";
        afterKey_ = true;
    }
    void text(std::string_view value) {
        item();
        string(value);
    }
    // Written with std::to_string, so a number never has a fraction or an exponent.
    void number(int64_t value) {
        item();
        out_ += std::to_string(value);
    }
    void boolean(bool value) {
        item();
        out_ += value ? "true" : "false";
    }
    void null() {
        item();
        out_ += "null";
    }

private:
    // Before a key or a value: the comma after the container's earlier item, a new line and
    // the indent; nothing after a key or for the outermost value.
    void item() {
        // The value of the key just written: no comma, no new line.
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // No container is open: the outermost value is written wherever the caller has put the
        // text so far.
        if (first_.empty())
            return;
        // A comma only before the second and later items of the open container.
        if (!first_.back())
            out_ += ',';
        first_.back() = false;
        out_ += '\n';
        // Two spaces a level, as dump(2) indents. With depth 2, an object's keys get depth 3,
        // which is six spaces.
        out_.append(2 * depth_, ' ');
    }
    void open(char bracket) {
        item();
        out_ += bracket;
        ++depth_;
        first_.push_back(true);
    }
    // Each begin call must be matched by the end call of the same kind, innermost first, since
    // close takes the top of first_ and lowers depth_. A container that got items closes on a new
    // line at the outer indent; an empty one closes right after its opening, as "[]" or "{}", as
    // dump(2) prints them.
    void close(char bracket) {
        --depth_;
        if (!first_.back()) { // an empty container closes on its own line
            out_ += '\n';
            out_.append(2 * depth_, ' ');
        }
        first_.pop_back();
        out_ += bracket;
    }
    // UTF-8 as it is; quotes, backslashes and control characters escaped as nlohmann does.
    void string(std::string_view value) {
        static constexpr char Hex[] = "0123456789abcdef";
        out_ += '"';
        for (const char c : value) {
            switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out_ += "\\u00";
                    out_ += Hex[(c >> 4) & 15];
                    out_ += Hex[c & 15];
                } else {
                    out_ += c;
                }
            }
        }
        out_ += '"';
    }

    // The writer appends to the caller's string, which must outlive it.
    std::string& out_;
    size_t depth_;
    // One entry for each open container; it stays true until that container gets its first item.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// One input of the comparison: the bytes and name as read, kept beside the inspection built from
// them.
struct Side {
    InspectionBytes source;
    std::unique_ptr<ComparedInspection> inspection;
};

// Reads the argument, as a file or archive:ID, and builds its inspection. A refusal from
// comparisonRefusal becomes a CommandError. Each part left unread is listed on err, prefixed
// "warning: " only under --force. An input not read whole is then refused, or under --force noted
// as compared anyway.
Side load(Context& ctx, LoadedDocument& doc, const std::string& argument, bool force) {
    Side side;
    side.source = readInspection(ctx, argument);
    side.inspection = std::make_unique<ComparedInspection>(side.source.bytes, side.source.name,
                                                           doc.program().texts());
    const std::string refusal = comparisonRefusal(*side.inspection);
    if (!refusal.empty())
        throw CommandError(refusal);
    const auto& read = side.inspection->readResult();
    // A comparison with what was not read would report it as gone or changed.
    const std::string name = escapeControls(side.source.name);
    for (const auto& lost : zarn::describeUnread(read))
        ctx.err << "zarnctl diff: " << (force ? "warning: " : "") << name << ": " << lost << '\n';
    if (!read.tookWholeFile()) {
        if (!force)
            throw CommandError(zarn::escapeControls(side.source.name) +
                               " not compared, as what was not read would " +
                               "show as gone or changed (--force compares it anyway)");
        ctx.err << "zarnctl diff: " << name
                << " compared anyway (--force): what was not read shows as gone or changed\n";
    }
    return side;
}

// Both inputs are loaded before anything goes to out, so a refusal of either leaves stdout empty.
// The earlier input is loaded first, so if both are incomplete only the earlier one's losses are
// listed. --tolerance must lie in 0..1000.
int compare(Context& ctx, const ParsedArgs& args) {
    CompareOptions options;
    if (const auto pct = args.value("--tolerance"))
        options.tolerancePercent = numberOption("--tolerance", *pct, 0, 1000);
    LoadedDocument doc(ctx);
    const bool force = args.has("--force");
    const Side earlier = load(ctx, doc, args.positional[0], force);
    const Side later = load(ctx, doc, args.positional[1], force);
    const NamefTables& namef = doc.program().namef();
    const auto c =
        compareInspections(earlier.inspection->view(), later.inspection->view(), namef, options);
    const bool onlyChanges = args.has("--only-changes");
    const auto& et = earlier.inspection->view().table;
    const auto& lt = later.inspection->view().table;

    // r.place indexes c.places. Each pair holds indices into earlierPlaces and laterPlaces,
    // negative where that side lacks the place.
    auto placeOf = [&](const ComparedResult& r) {
        const PlacePair& p = c.places[static_cast<size_t>(r.place)];
        return p;
    };
    auto path = [&](int index, bool isLater) -> const ComparedPlace& {
        return (isLater ? c.laterPlaces : c.earlierPlaces)[static_cast<size_t>(index)];
    };
    // A row of 0 or less means the result has no row on that side (new or gone); it shows as empty
    // text.
    auto values = [&](const ResultsTable& t, int row) {
        return row > 0 ? doc.display(resultValuesText(t, row, namef)) : std::string();
    };
    // A '$' in a function name is shown as a space.
    auto functionName = [&](int code) {
        return doc.display(text::replaceChar(namef.function(code), '$', ' '));
    };

    if (args.has("--json")) {
        // One object as nlohmann's dump(2) prints it: the head by nlohmann, the results one at a
        // time by JsonWriter.
        json head;
        head["earlier"] = doc.display(earlier.source.name);
        head["later"] = doc.display(later.source.name);
        head["tolerance"] = options.tolerancePercent;
        const auto& s = c.summary;
        head["summary"] = {{"unchanged", s.unchanged},
                           {"changed", s.changed},
                           {"new", s.added},
                           {"gone", s.gone},
                           {"new_failures", s.newFailures},
                           {"fixed_failures", s.fixedFailures},
                           {"still_failing", s.stillFailing}};
        // dump(2) ends the head with "\n}". Cutting those two characters leaves the object open,
        // so the results array can follow and be streamed one result at a time.
        std::string text = head.dump(2);
        text.resize(text.size() - 2); // the closing "\n}"
        text += ",\n  \"results\": [";
        ctx.out << text;
        // Whether any result has been written yet. It chooses the separator, and the ending: an
        // empty array closes as "]\n}\n", a filled one as "\n  ]\n}\n".
        bool first = true;
        for (const auto& r : c.results) {
            if (onlyChanges && r.change == ResultChange::Unchanged)
                continue;
            const PlacePair& p = placeOf(r);
            text = first ? "\n    " : ",\n    ";
            first = false;
            // Depth 2 because each result object sits in "results" inside the outer object,
            // matching the indentation of dump(2).
            JsonWriter j(text, 2);
            auto pathJson = [&](int index, bool isLater) {
                // No place on that side: null instead of a path array.
                if (index < 0)
                    return j.null();
                j.beginArray();
                for (const auto& n : path(index, isLater).path)
                    j.text(doc.display(n));
                j.endArray();
            };
            auto sideJson = [&](const ResultsTable& t, int row) {
                if (row <= 0)
                    return j.null();
                j.beginObject();
                j.key("row");
                j.number(row);
                j.key("values");
                j.beginArray();
                const std::string shown = values(t, row);
                // Each field of the values text becomes one array item. An empty text gives an
                // empty array whatever countFields returns for it.
                for (int i = 1; i <= text::countFields(shown); ++i)
                    if (!shown.empty())
                        j.text(text::field(shown, i));
                j.endArray();
                j.key("fails");
                j.boolean(resultFails(t, row));
                j.endObject();
            };
            j.beginObject();
            j.key("status");
            j.text(changeName(r.change));
            j.key("failure");
            // An empty failure name means no failure mark: null here, and no suffix in the table.
            if (const char* failure = failureName(r.failure); *failure)
                j.text(failure);
            else
                j.null();
            j.key("place");
            // "place" is the later path when the later side has the place, else the earlier one;
            // "earlier_place" is the earlier path or null.
            pathJson(p.later >= 0 ? p.later : p.earlier, p.later >= 0);
            j.key("earlier_place");
            pathJson(p.earlier, false);
            j.key("paired_by");
            j.text(pairingName(p.by));
            j.key("function");
            j.number(r.function);
            j.key("function_name");
            j.text(functionName(r.function));
            j.key("earlier");
            sideJson(et, r.earlierRow);
            j.key("later");
            sideJson(lt, r.laterRow);
            j.endObject();
            // Each result goes to out as soon as it is built, so no text of all results is held at
            // once.
            ctx.out << text;
        }
        ctx.out << (first ? "]\n}\n" : "\n  ]\n}\n");
    } else {
        std::vector<std::vector<std::string>> rows;
        for (const auto& r : c.results) {
            if (onlyChanges && r.change == ResultChange::Unchanged)
                continue;
            const PlacePair& p = placeOf(r);
            std::string status = changeName(r.change);
            if (*failureName(r.failure))
                status += std::string(", ") + failureName(r.failure);
            // Shown by its later path. When both sides have the place under different paths, "
            // (was EARLIER)" follows, marking a moved place.
            std::string place = p.later >= 0 ? placePathText(path(p.later, true))
                                             : placePathText(path(p.earlier, false));
            if (p.later >= 0 && p.earlier >= 0 &&
                path(p.earlier, false).path != path(p.later, true).path)
                place += " (was " + placePathText(path(p.earlier, false)) + ")";
            rows.push_back({status, doc.display(place), functionName(r.function),
                            values(et, r.earlierRow), values(lt, r.laterRow)});
        }
        // File names are escaped so that their control bytes cannot act on the terminal.
        ctx.out << "Earlier: " << escapeControls(doc.display(earlier.source.name))
                << "\nLater:   " << escapeControls(doc.display(later.source.name)) << "\n\n";
        // Without rows no table is printed, but the summary always is.
        if (!rows.empty()) {
            printTable(ctx.out, {"Status", "Place", "Function", "Earlier", "Later"}, rows);
            ctx.out << '\n';
        }
        ctx.out << "Summary: " << summaryLine(c.summary) << '\n';
    }
    // The status comes from the summary, not from the rows printed, so --only-changes never
    // changes it.
    return c.summary.hasChanges() ? ExitChanged : ExitSame;
}

// Exactly two positional arguments. A UsageError is rethrown so that the usual usage handling
// applies. Every other exception, a CommandError included, is printed through errorText and gives
// ExitTrouble, since 1 here means "changed".
int runDiff(Context& ctx) {
    const auto args = parseArgs(ctx.args, {"--json", "--only-changes", "--force"}, {"--tolerance"});
    if (args.positional.size() != 2)
        throw UsageError("expected OLD and NEW");
    try {
        return compare(ctx, args);
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        // Exit 1 says "changed": trouble has its own status.
        ctx.err << "zarnctl diff: " << errorText(e) << '\n';
        return ExitTrouble;
    }
}

// Registered at namespace scope, so "diff" is in the registry before any command is looked up.
const RegisterCommand reg{
    {"diff", "OLD NEW [--tolerance PCT] [--json] [--only-changes] [--force]",
     "Compares two inspections of one installation, each a structure file or archive:ID (an\n"
     "inspection of the archive of $ZARN_ARCHIVE, else of the default one; see zarnctl\n"
     "archive). Places pair by their names from the root, else\n"
     "by block and element; results pair by place and function, in order. Each result is\n"
     "unchanged, changed, new or gone; numbers are compared in one unit and differ when they\n"
     "are more than PCT percent (whole number 0..1000, default 10) apart. The failure mark\n"
     "\"!\" is tracked: new failure, failure fixed, still failing. --only-changes leaves out\n"
     "the unchanged results; --json prints one object: earlier, later, tolerance, summary\n"
     "and results. An input the reader cannot take whole (results that fail the checksum,\n"
     "a file that ends early) is refused with what was not read: compared, its results\n"
     "would show as gone or changed. --force compares it anyway and says so.\n"
     "Exit status: 0 no change, 1 changes, 2 wrong arguments or an input that cannot be\n"
     "read, is not read whole or cannot be compared.",
     runDiff}};

} // namespace
} // namespace zarnctl
