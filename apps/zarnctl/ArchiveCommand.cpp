// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl archive add|list|show|get|history|failures|due|sync|upgrade: the inspection archive
// from the command line.
#include "ArchiveAccess.h"
#include "Command.h"
#include "DocumentLoader.h"
#include "InspectionSource.h"
#include "InstrumentAccess.h"
#include "OutputArgument.h"
#include "TextTable.h"
#include "TrendOutput.h"
#include "TrendPlot.h"
#include "archive/ArchiveLocation.h"
#include "archive/ArchiveTexts.h"
#include "core/base/AtomicFile.h"
#include "core/base/CalendarDate.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolFill.h"
#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace zarnctl {
namespace {

using json = nlohmann::ordered_json;
namespace za = zarn::archive;
using Access = za::Archive::Access;

// Returned by add when some file was not taken whole and none failed otherwise.
constexpr int ExitNotWhole = 3;

const std::set<std::string> ArchiveOption = {"--archive"};

// Adds --archive to a subcommand's valued options; sync alone does without it, as it names both of
// its archives.
std::set<std::string> with(std::set<std::string> options) {
    options.insert(ArchiveOption.begin(), ArchiveOption.end());
    return options;
}

// A date of the command line; a text that is no date is a usage error.
int64_t parseDate(const std::string& option, const std::string& text, bool endOfDay) {
    // A date with a time is accepted. A well-formed text without a time is a day that does not
    // exist, such as 2027-02-30. Anything else has the wrong form. `endOfDay` is true for --until,
    // so that day is included.
    const za::ArchiveDate date = za::parseArchiveDate(text, endOfDay);
    if (date.time)
        return *date.time;
    if (date.wellFormed)
        throw UsageError(option + ": there is no date \"" + shownArgument(text) + "\"");
    throw UsageError(option + " takes a date YYYY-MM-DD or YYYY-MM-DDTHH:MM, not \"" +
                     shownArgument(text) + "\"");
}

std::string firstLine(const std::string& text) {
    // Without a newline, find returns npos and the whole text is kept.
    return text.substr(0, text.find('\n'));
}

// Control bytes other than newline, CR and tab are escaped first. Then each newline becomes
// `joint` and CR or tab become a space, so "a\nb" shows as "a / b".
std::string oneLine(const std::string& text, std::string_view joint = " / ") {
    std::string out;
    // Control bytes of a file's texts are shown escaped, never sent to the terminal.
    for (char c : zarn::escapeControls(text, "\n\r\t")) {
        if (c == '\n')
            out += joint;
        else
            out += c == '\r' || c == '\t' ? ' ' : c;
    }
    return out;
}

// A file name on one line of a list: control characters (a newline above all) are shown
// escaped, as on every line that shows a name.
std::string shownFileName(const std::string& name) {
    return zarn::escapeControls(name);
}

int64_t idArgument(const std::string& text) {
    // IDs run from 1 to INT_MAX; anything else is a usage error from numberOption.
    return numberOption("ID", text, 1, INT_MAX);
}

// Times are written in UTC; file_time is null when the file had none. ordered_json keeps the keys
// in the order given.
json summaryJson(const za::InspectionSummary& s) {
    json j = {{"id", s.id},
              {"sha256", s.hash},
              {"file", s.fileName},
              {"taken_at", za::utcArchiveTime(s.takenAt)},
              {"archived_at", za::utcArchiveTime(s.archivedAt)},
              {"file_time", s.fileTime ? json(za::utcArchiveTime(*s.fileTime)) : json(nullptr)},
              {"family", s.family},
              {"operator", s.operatorLines},
              {"site", s.siteLines},
              {"size", s.size},
              {"results", s.results},
              {"failures", s.failures}};
    return j;
}

// Fixed-width columns (ID 6, date 18, counts 8 each), then only the first line of the site and the
// file name.
void printSummaries(std::ostream& out, const std::vector<za::InspectionSummary>& list) {
    out << std::left << std::setw(6) << "ID" << std::setw(18) << "DATE" << std::right
        << std::setw(8) << "RESULTS" << std::setw(8) << "FAILED"
        << "  SITE (FILE)\n";
    for (const auto& s : list)
        out << std::left << std::setw(6) << s.id << std::setw(18) << za::localArchiveTime(s.takenAt)
            << std::right << std::setw(8) << s.results << std::setw(8) << s.failures << "  "
            << oneLine(firstLine(s.siteLines)) << " (" << shownFileName(s.fileName) << ")\n";
}

int printList(Context& ctx, const std::vector<za::InspectionSummary>& list, bool asJson) {
    if (asJson) {
        json arr = json::array();
        for (const auto& s : list)
            arr.push_back(summaryJson(s));
        ctx.out << arr.dump(2) << '\n';
    } else {
        printSummaries(ctx.out, list);
    }
    return 0;
}

// The files given and the archive file are checked together, so an SQLite archive cannot be named
// as one of the inputs. The document is loaded once for its unit names and code page, and every
// file is then tried in turn. The exit status ranks the outcomes: an interruption first, then any
// failure (1), then a file not taken whole (3), else 0. One unreadable file and one not taken
// whole give 1.
int runAdd(Context& ctx, const ParsedArgs& args) {
    if (args.positional.empty())
        throw UsageError("expected FILE...");
    // The archive is written: it is none of the files added to it.
    CommandFiles files;
    for (const std::string& path : args.positional)
        files.inputs.push_back({"", path});
    for (const std::string& file : archiveFiles(archiveOption(args)))
        files.outputs.push_back({"--archive", file});
    checkNamedFiles(files);
    InstrumentInteraction ui(ctx.err, 0, InstrumentInteraction::PipedProgress::None);
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    LoadedDocument doc(quiet);
    ArchiveForAdding archive(archiveOption(args), &doc.program().namef());
    const bool force = args.has("--force");
    // Each file is reported and the next one tried; the exit status tells of the worst.
    bool failed = false, notWhole = false;
    // Ctrl-C counts when it left a file out: one that came after the last file was archived
    // whole changes nothing.
    bool stopped = false;
    for (const std::string& path : args.positional) {
        // Looked at before each file, so a Ctrl-C after the last one finds the loop ended and
        // changes nothing.
        if (ui.cancelRequested()) {
            stopped = true;
            break;
        }
        FileAdd added;
        try {
            added = addStructureFile(archive, doc, path, force, ui, ctx.err, "zarnctl archive add");
        } catch (const CommandError& e) {
            ctx.err << "zarnctl archive add: " << errorText(e) << '\n';
            failed = true;
            continue;
        }
        switch (added.status) {
        case FileAddStatus::Added:
            ctx.out << "added " << zarn::escapeControls(path) << " as " << added.id << '\n';
            break;
        case FileAddStatus::Present:
            ctx.out << zarn::escapeControls(path) << " is archived already as " << added.id << '\n';
            break;
        case FileAddStatus::NotWhole:
            notWhole = true;
            break;
        case FileAddStatus::Interrupted:
            stopped = true;
            break;
        }
        if (stopped)
            break;
    }
    if (stopped) {
        ctx.err << "zarnctl archive add: interrupted; the files reported above are archived, "
                   "nothing of the interrupted one is\n";
        return ui.interruptedStatus();
    }
    return failed ? 1 : notWhole ? ExitNotWhole : 0;
}

// Absent gives nullopt. An empty value is a usage error, and so is any problem searchTextProblem
// names, with its text as the message.
std::optional<std::string> textOption(const ParsedArgs& args, const std::string& option) {
    auto v = args.value(option);
    if (v && v->empty())
        throw UsageError(option + " needs a text");
    if (v && !za::searchTextProblem(*v).empty())
        throw UsageError(option + ": " + za::searchTextProblem(*v));
    return v;
}

int runList(Context& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    za::ListFilter filter;
    filter.site = textOption(args, "--site");
    filter.operatorText = textOption(args, "--operator");
    filter.text = textOption(args, "--text");
    if (const auto v = args.value("--since"))
        filter.since = parseDate("--since", *v, false);
    if (const auto v = args.value("--until"))
        filter.until = parseDate("--until", *v, true);
    // The archive is opened read-only, and only once every argument has been checked, so a usage
    // error never touches it.
    auto archive = openArchive(archiveOption(args), Access::Read);
    return printList(ctx, archive->list(filter), args.has("--json"));
}

int runShow(Context& ctx, const ParsedArgs& args) {
    if (args.positional.size() != 1)
        throw UsageError("expected one ID");
    const int64_t id = idArgument(args.positional[0]);
    auto archive = openArchive(archiveOption(args), Access::Read);
    const auto s = archive->summary(id);
    // The record is loaded only when a summary exists; a missing summary or a missing record gives
    // the same "holds no inspection" error.
    const auto record = s ? archive->load(id) : std::nullopt;
    if (!s || !record)
        throw CommandError("the archive " + archive->location().shown() + " holds no inspection " +
                           std::to_string(id));
    if (args.has("--json")) {
        json j = summaryJson(*s);
        j["footer"] = record->footerLines;
        j["comments"] = record->comments;
        ctx.out << j.dump(2) << '\n';
        return 0;
    }
    auto field = [&](const char* name, const std::string& value) {
        // Continuation lines of a value are indented by 11 spaces, the width of the name column,
        // so they line up under the value.
        ctx.out << std::left << std::setw(11) << name << oneLine(value, "\n           ") << '\n';
    };
    field("ID:", std::to_string(s->id));
    field("File:", shownFileName(s->fileName));
    field("SHA-256:", s->hash);
    field("Date:", za::localArchiveTime(s->takenAt) + (s->fileTime ? " (the file's time)" : ""));
    field("Archived:", za::localArchiveTime(s->archivedAt));
    field("Family:", std::to_string(s->family));
    field("Size:", std::to_string(s->size) + " bytes");
    field("Results:",
          std::to_string(s->results) + ", " + std::to_string(s->failures) + " marked \"!\"");
    field("Operator:", s->operatorLines);
    field("Test site:", s->siteLines);
    field("Footer:", record->footerLines);
    field("Comments:", record->comments);
    return 0;
}

int runGet(Context&, const ParsedArgs& args) {
    if (args.positional.size() != 1)
        throw UsageError("expected one ID");
    // When both are given, -o is used and --output is ignored.
    const auto out = args.value("-o") ? args.value("-o") : args.value("--output");
    if (!out || out->empty())
        throw UsageError("the output file is missing (-o FILE)");
    const int64_t id = idArgument(args.positional[0]);
    // An SQLite archive is a file, which the output must not replace.
    const std::vector<std::string> inputs = archiveFiles(archiveOption(args));
    // The output is checked against the SQLite archive file before anything is opened. The same
    // list goes to writeFileAtomically below as well.
    checkOutputArgument(*out, inputs);
    auto archive = openArchive(archiveOption(args), Access::Read);
    const auto bytes = archive->bytes(id);
    if (!bytes)
        throw CommandError("the archive " + archive->location().shown() + " holds no inspection " +
                           std::to_string(id));
    const zarn::WriteResult written = zarn::writeFileAtomically(*out, *bytes, inputs);
    if (!written.ok)
        throw CommandError("cannot write " + zarn::escapeControls(*out) + ": " + written.message);
    return 0;
}

int runHistory(Context& ctx, const ParsedArgs& args) {
    if (args.positional.size() != 1 || args.positional[0].empty())
        throw UsageError("expected one SITE-TEXT");
    // The site text is held to the same rules as --site, so an empty or unacceptable text never
    // reaches the archive.
    if (const std::string problem = za::searchTextProblem(args.positional[0]); !problem.empty())
        throw UsageError("SITE-TEXT: " + problem);
    auto archive = openArchive(archiveOption(args), Access::Read);
    return printList(ctx, archive->history(args.positional[0]), args.has("--json"));
}

int runFailures(Context& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    std::optional<int64_t> since;
    if (const auto v = args.value("--since"))
        since = parseDate("--since", *v, false);
    auto archive = openArchive(archiveOption(args), Access::Read);
    const auto rows = archive->failures(since);
    if (args.has("--json")) {
        json arr = json::array();
        for (const auto& f : rows)
            arr.push_back({{"id", f.inspection},
                           {"taken_at", za::utcArchiveTime(f.takenAt)},
                           {"site", f.siteLines},
                           {"file", f.fileName},
                           {"place", f.place},
                           {"function", f.function},
                           {"result", f.result},
                           {"parameters", f.parameters}});
        ctx.out << arr.dump(2) << '\n';
        return 0;
    }
    // One line per failure: local date, inspection ID, first site line, place, function, and the
    // result with its lines joined by ", ".
    for (const auto& f : rows)
        ctx.out << za::localArchiveTime(f.takenAt) << "  " << f.inspection << "  "
                << oneLine(firstLine(f.siteLines)) << "  " << oneLine(f.place) << "  "
                << oneLine(f.function) << "  " << oneLine(f.result, ", ") << '\n';
    return 0;
}

// --before DAY in any of the forms a form's date is typed in; garbage is a usage error.
zarn::CalendarDate dueDay(const ParsedArgs& args) {
    // Without --before, the day is DueAheadDays days after the local today.
    const auto v = args.value("--before");
    if (!v)
        return zarn::dateOfDay(zarn::dayNumber(za::localToday()) + za::DueAheadDays);
    if (const auto date = zarn::readCalendarDate(*v))
        return *date;
    throw UsageError("--before takes a day such as 2027-03-01, 1.3.2027 or 1. 3. 2027, without a "
                     "time, not \"" +
                     shownArgument(*v) + "\"");
}

// next_test is null for a next test that is no date; the text as typed is always included.
json dueJson(const za::DueRow& row) {
    return {{"id", row.inspection.id},
            {"file", row.inspection.fileName},
            {"site", row.inspection.siteLines},
            {"taken_at", za::utcArchiveTime(row.inspection.takenAt)},
            {"page", row.page},
            {"protocol_number", row.texts.protocolNumber},
            {"test_date", row.texts.testDate},
            {"next_test", row.nextTest ? json(zarn::isoDate(*row.nextTest)) : json(nullptr)},
            {"next_test_as_typed", row.texts.nextTest}};
}

// Columns padded by characters, not bytes: "Šmarje" lines up with "Bled".
void printDue(std::ostream& out, const std::vector<za::DueRow>& rows, bool typed) {
    // An ISO date takes 10 characters and a quoted typed text is given 21. The heading is padded
    // to the width plus one, and each row to the width plus a separating space, so both line up.
    // The other columns are handled the same way: ID 6 = 5 + 1, protocol 14 = 13 + 1, tested 12 =
    // 11 + 1.
    const size_t nextWidth = typed ? 21 : 11;
    out << padded(typed ? "NEXT TEST (AS TYPED)" : "NEXT TEST", nextWidth + 1) << padded("ID", 6)
        << padded("PROTOCOL", 14) << padded("TESTED", 12) << "SITE (FILE)\n";
    for (const auto& r : rows) {
        const std::string next =
            typed ? "\"" + oneLine(r.texts.nextTest) + "\"" : zarn::isoDate(*r.nextTest);
        out << padded(next, nextWidth) << ' ' << padded(std::to_string(r.inspection.id), 5) << ' '
            << padded(oneLine(r.texts.protocolNumber), 13) << ' '
            << padded(oneLine(r.texts.testDate), 11) << ' '
            << oneLine(firstLine(r.inspection.siteLines)) << " ("
            << shownFileName(r.inspection.fileName) << ")\n";
    }
}

int runDue(Context& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    const zarn::CalendarDate before = dueDay(args);
    auto archive = openArchive(archiveOption(args), Access::Read);
    // The archive splits its answer into dates before the day, next tests that are no date, and a
    // count of sites without an object page.
    const za::DueList list = archive->due(before);
    if (args.has("--json")) {
        json due = json::array(), unreadable = json::array();
        for (const auto& r : list.due)
            due.push_back(dueJson(r));
        for (const auto& r : list.unreadable)
            unreadable.push_back(dueJson(r));
        ctx.out << json{{"before", zarn::isoDate(before)},
                        {"due", due},
                        {"unreadable", unreadable},
                        {"without_object_page", list.withoutObjectPage}}
                       .dump(2)
                << '\n';
        return 0;
    }
    ctx.out << "Sites due for a test before " << zarn::isoDate(before) << ": " << list.due.size()
            << '\n';
    if (!list.due.empty())
        printDue(ctx.out, list.due, false);
    if (!list.unreadable.empty()) {
        ctx.out << "\nNext test not a date: " << list.unreadable.size() << '\n';
        printDue(ctx.out, list.unreadable, true);
    }
    // Sites without an object page are only counted, never listed, in both the text and the JSON
    // output.
    if (list.withoutObjectPage)
        ctx.out << "\n"
                << list.withoutObjectPage
                << " site(s) whose latest inspection has no object page are not listed\n";
    return 0;
}

// Both URLs are required. When neither location is refused and both are of one kind, they are
// compared: SQLite paths through sameFileName, server targets as text. A match is refused. The
// source is opened for reading and the target for writing. An interruption keeps what was already
// copied and ends with the interrupted status.
int runSync(Context& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    const auto from = args.value("--from");
    const auto to = args.value("--to");
    if (!from || from->empty() || !to || to->empty())
        throw UsageError("both --from URL and --to URL are needed");
    // One archive named twice would be copied into itself: "0 copied" says nothing of that.
    const za::Location fromWhere = za::archiveLocation(from);
    const za::Location toWhere = za::archiveLocation(to);
    if (fromWhere.refusal.empty() && toWhere.refusal.empty() && fromWhere.kind == toWhere.kind &&
        (fromWhere.kind == za::Location::Kind::Sqlite
             ? zarn::sameFileName(fromWhere.target, toWhere.target)
             : fromWhere.target == toWhere.target))
        throw UsageError("--from and --to name the same archive " +
                         zarn::escapeControls(toWhere.shown()) +
                         "; sync copies from one archive into another");
    InstrumentInteraction ui(ctx.err, 0, InstrumentInteraction::PipedProgress::None);
    auto source = openArchive(from, Access::Read);
    auto target = openArchive(to, Access::Write);
    ui.progressShow("");
    ui.progressLabels("", "sync");
    try {
        const auto outcome = target->syncFrom(*source, za::progressShownBy(ui));
        ui.progressHide();
        ctx.out << outcome.copied << " inspection(s) copied, " << outcome.present
                << " there already\n";
        return 0;
    } catch (const za::ArchiveCancelled&) {
        ui.progressHide();
        ctx.err << "zarnctl archive sync: interrupted; what was copied stays, run it again to "
                   "copy the rest\n";
        return ui.interruptedStatus();
    } catch (const za::ArchiveError& e) {
        ui.progressHide();
        throw CommandError(e.what());
    }
}

int runUpgrade(Context& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    const za::Location where = za::archiveLocation(archiveOption(args));
    // Opening for writing would create a missing SQLite file. A file that does not exist is
    // therefore refused first, but only for an SQLite location that is not refused and has a
    // target.
    if (where.kind == za::Location::Kind::Sqlite && where.refusal.empty() &&
        !where.target.empty() && ::access(where.target.c_str(), F_OK) != 0)
        throw CommandError("no archive exists at " + where.shown());
    // Values computed again from the inspections' bytes take the language's unit names.
    InstrumentInteraction ui(ctx.err, 0, InstrumentInteraction::PipedProgress::None);
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    LoadedDocument doc(quiet);
    ui.progressShow("");
    ui.progressLabels("", "upgrade");
    std::unique_ptr<za::Archive> archive;
    int64_t repaired = 0;
    try {
        archive = openArchive(archiveOption(args), Access::Write,
                              {&doc.program().namef(), za::progressShownBy(ui)});
        // repair counts the inspections it completed; zero prints no line about them.
        repaired = archive->repair();
        ui.progressHide();
    } catch (const za::ArchiveCancelled&) {
        ui.progressHide();
        ctx.err << "zarnctl archive upgrade: interrupted; the archive stays as it was\n";
        return ui.interruptedStatus();
    } catch (const za::ArchiveError& e) {
        ui.progressHide();
        throw CommandError(e.what());
    } catch (...) {
        // Any other exception also hides the progress before it propagates, so no progress line is
        // left on the terminal.
        ui.progressHide();
        throw;
    }
    ctx.out << "the archive " << zarn::escapeControls(archive->location().shown())
            << " is at schema version " << archive->schemaVersion() << '\n';
    if (repaired)
        ctx.out << repaired
                << " inspection(s) that an earlier zarn added during an upgrade were completed\n";
    return 0;
}

// --- trend ---------------------------------------------------------------------------------

// trend: 0 no warnings, 1 warnings, 2 wrong arguments or trouble (the archive cannot be read,
// no site or several match).
constexpr int ExitTrendWarnings = 1;
// Unlike the other subcommands, trend reports every CommandError with 2, not 1 (see runTrend).
constexpr int ExitTrendTrouble = 2;

// The one site whose lines hold `text`: the site written exactly so (ignoring case), else the
// only one that contains it. Its lines may be given as oneLine shows them, joined by " / ".
za::SiteName trendSite(za::Archive& archive, const std::string& text) {
    // The text is tried as given and, when it holds " / ", again with each " / " turned into a
    // newline. "Bled / Hall 2" is thus also tried as "Bled\nHall 2".
    std::vector<std::string> forms = {text};
    if (text.find(" / ") != std::string::npos) {
        std::string lines = text;
        // The search goes on from the replaced place; the one-byte newline cannot start a new " /
        // ".
        for (size_t at = lines.find(" / "); at != std::string::npos; at = lines.find(" / ", at))
            lines.replace(at, 3, "\n");
        forms.push_back(std::move(lines));
    }
    std::vector<za::SiteName> sites;
    // Sites found through both forms are kept once.
    for (const std::string& form : forms)
        for (za::SiteName& s : archive.sites(form))
            if (std::find(sites.begin(), sites.end(), s) == sites.end())
                sites.push_back(std::move(s));
    // An exact match by site key wins first, tried form by form; otherwise a single candidate is
    // taken; zero or several candidates are errors.
    for (const std::string& form : forms)
        for (const auto& s : sites)
            if (s.key == za::siteKeyOf(form))
                return s;
    if (sites.size() == 1)
        return sites.front();
    if (sites.empty())
        throw CommandError("no inspection of the archive " + archive.location().shown() +
                           " has a test site containing \"" + shownArgument(text) + "\"");
    std::string names;
    for (const auto& s : sites)
        names += "\n  " + oneLine(s.lines);
    throw CommandError(std::to_string(sites.size()) + " sites contain \"" + shownArgument(text) +
                       "\"; give more of the one meant:" + names);
}

// A board or circuit as --board and --circuit name it: by number, or by name ignoring case as
// the site's name does ("KÜCHE" is "Küche").
bool named(const std::optional<std::string>& wanted, const std::string& number,
           const std::string& name) {
    // No option matches every board or circuit. Otherwise the number must equal the text exactly,
    // or the name must match after case folding.
    return !wanted || *wanted == number || za::foldCase(*wanted) == za::foldCase(name);
}

// A value as the trend's table shows it: the number in the column's unit (with the sign of a
// limit), else the text as shown; "!" marks a failed value, "*" one joined by names only.
std::string trendCell(const std::optional<zarn::HistoryCell>& cell) {
    // "-" marks an inspection without this circuit. A limit sign '<' with 0.5, failed, shows as "<
    // 0.5 !".
    if (!cell)
        return "-";
    std::string out;
    if (cell->number) {
        if (cell->limitSign)
            out = std::string(1, cell->limitSign) + " ";
        out += zarn::formatCellNumber(*cell->number);
    } else {
        out = cell->shown;
    }
    if (cell->failed)
        out += " !";
    if (cell->nameOnly)
        out += " *";
    return out;
}

std::string columnLabel(const zarn::HistoryCircuit& c) {
    return std::string(zarn::trendColumnShown(c.column)) + " " +
           std::string(zarn::trendColumnUnit(c.column));
}

// The circuit as the table's CIRCUIT column shows it: "(gone)" after one taken out.
std::string circuitCell(const zarn::HistoryCircuit& c) {
    return oneLine(c.circuitNumber + " " + c.circuitName) + (c.gone ? " (gone)" : "");
}

// A field of a CSV line (RFC 4180): quoted when it holds a separator, a quote or a line end.
std::string csvField(const std::string& text) {
    // Quotes only when needed and doubles every inner quote: a,b becomes "a,b", and say "hi"
    // becomes "say ""hi""".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

// Absent cells are null. "sign" is an empty string when there is no limit sign. Each warning is
// written by trendWarningJson with the language's texts.
json trendJson(const zarn::HistoryTable& t, const std::vector<zarn::HistoryWarning>& warnings,
               const zarn::TLStr& texts) {
    auto optional = [](const std::optional<double>& v) { return v ? json(*v) : json(nullptr); };
    json inspections = json::array();
    for (const auto& i : t.inspections)
        inspections.push_back(
            {{"id", i.id},
             {"date", zarn::isoDate(i.date)},
             {"next_test", i.nextTest ? json(zarn::isoDate(*i.nextTest)) : json(nullptr)},
             {"file", i.fileName}});
    json circuits = json::array();
    for (const auto& c : t.circuits) {
        json values = json::array();
        for (const auto& cell : c.cells) {
            if (!cell) {
                values.push_back(nullptr);
                continue;
            }
            values.push_back({{"shown", cell->shown},
                              {"number", optional(cell->number)},
                              {"sign", cell->limitSign ? std::string(1, cell->limitSign) : ""},
                              {"failed", cell->failed},
                              {"limit", optional(cell->limit)},
                              {"name_only", cell->nameOnly}});
        }
        circuits.push_back({{"column", zarn::trendColumnName(c.column)},
                            {"unit", zarn::trendColumnUnit(c.column)},
                            {"board_number", c.boardNumber},
                            {"board", c.boardName},
                            {"circuit_number", c.circuitNumber},
                            {"circuit", c.circuitName},
                            {"gone", c.gone},
                            {"values", std::move(values)}});
    }
    json list = json::array();
    for (const auto& w : warnings)
        list.push_back(trendWarningJson(t, w, texts));
    return {{"site", t.site},
            {"inspections", std::move(inspections)},
            {"circuits", std::move(circuits)},
            {"warnings", std::move(list)}};
}

// Three fixed headings, then one per inspection date. A legend line for "!", "*" or "(gone)" is
// printed only when some row uses that mark. The warnings and their count come last.
void printTrend(std::ostream& out, const zarn::HistoryTable& t,
                const std::vector<zarn::HistoryWarning>& warnings, const zarn::TLStr& texts) {
    out << "Site: " << oneLine(t.site) << '\n';
    std::vector<std::string> headings = {"COLUMN", "BOARD", "CIRCUIT"};
    for (const auto& i : t.inspections)
        headings.push_back(zarn::isoDate(i.date));
    std::vector<std::vector<std::string>> rows;
    bool failed = false, nameOnly = false, gone = false;
    for (const auto& c : t.circuits) {
        gone |= c.gone;
        std::vector<std::string> row = {columnLabel(c), oneLine(c.boardNumber + " " + c.boardName),
                                        circuitCell(c)};
        for (const auto& cell : c.cells) {
            row.push_back(trendCell(cell));
            failed |= cell && cell->failed;
            nameOnly |= cell && cell->nameOnly;
        }
        rows.push_back(std::move(row));
    }
    printTable(out, headings, rows);
    if (failed)
        out << "!: failed\n";
    if (nameOnly)
        out << "*: the same circuit by its board's and its own name only (their numbers differ)\n";
    if (gone)
        out << "(gone): not in the site's latest inspection; it gives no warnings\n";
    for (const auto& w : warnings)
        out << zarn::escapeControls(zarn::warningText(t, w, &texts)) << '\n';
    out << warnings.size() << " warnings\n";
}

// The cells as the text table shows them, marks included ("0.5 !", "200 *"); a gone circuit's
// line ends as the text table's, its latest cell empty.
void printTrendCsv(std::ostream& out, const zarn::HistoryTable& t) {
    // Lines end in CRLF as RFC 4180 writes them. A missing cell is left empty, not "-", while
    // present cells carry their marks.
    out << "column,unit,board_number,board,circuit_number,circuit";
    for (const auto& i : t.inspections)
        out << ',' << zarn::isoDate(i.date);
    out << "\r\n";
    for (const auto& c : t.circuits) {
        out << zarn::trendColumnName(c.column) << ',' << zarn::trendColumnUnit(c.column) << ','
            << csvField(c.boardNumber) << ',' << csvField(c.boardName) << ','
            << csvField(c.circuitNumber) << ',' << csvField(c.circuitName);
        for (const auto& cell : c.cells)
            out << ',' << (cell ? csvField(trendCell(cell)) : std::string());
        out << "\r\n";
    }
}

// Every argument check runs before the archive is opened: a site is required, --json and --csv
// exclude each other, the column, the plot's format and whether plotting is built in are checked,
// and the plot must not replace the archive file. The settings come from the loaded document, and
// unreadable settings are named on stderr. Returns 1 when the analysis gives warnings, else 0.
int trend(Context& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    const auto site = textOption(args, "--site");
    if (!site)
        throw UsageError("the site is missing (--site TEXT)");
    if (args.has("--json") && args.has("--csv"))
        throw UsageError("give --json or --csv, not both");
    const auto board = textOption(args, "--board");
    const auto circuit = textOption(args, "--circuit");
    std::optional<zarn::TrendColumn> column;
    if (const auto v = args.value("--column")) {
        column = zarn::trendColumnNamed(*v);
        if (!column)
            throw UsageError("--column takes one of Riso, RLOW, Zloop, Ipsc, tdelta (tΔ), not \"" +
                             shownArgument(*v) + "\"");
    }
    const auto plot = args.value("--plot");
    std::optional<PlotFormat> format;
    if (plot) {
        format = plotFormatOf(*plot);
        if (!format)
            throw UsageError("--plot writes an .svg, .png or .pdf file, not \"" +
                             shownArgument(*plot) + "\"");
        if (!plotAvailable())
            throw UsageError("--plot needs a zarnctl built with the printing layer (Qt)");
        checkOutputArgument(*plot, archiveFiles(archiveOption(args)));
    }
    InstrumentInteraction ui(ctx.err, 0, InstrumentInteraction::PipedProgress::None);
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    LoadedDocument doc(quiet);
    const zarn::TrendSettings settings = zarn::readTrendSettings(doc.program().settings());
    nameUnreadableSettings(ctx.err, "zarnctl archive trend", settings.unreadable);

    auto archive = openArchive(archiveOption(args), Access::Read);
    zarn::HistoryTable table;
    try {
        // An ArchiveError from the site lookup or from the history becomes a CommandError, which
        // runTrend answers with 2.
        table = archive->circuitHistory(trendSite(*archive, *site).key);
    } catch (const za::ArchiveError& e) {
        throw CommandError(e.what());
    }
    const auto chosen = [&](const zarn::HistoryCircuit& c) {
        return named(board, c.boardNumber, c.boardName) &&
               named(circuit, c.circuitNumber, c.circuitName);
    };
    // A board or circuit mistyped is no circuit without warnings.
    if ((board || circuit) && std::none_of(table.circuits.begin(), table.circuits.end(), chosen))
        throw CommandError(
            "no circuit of the site \"" + oneLine(firstLine(table.site)) + "\" is " +
            (board ? "on board \"" + shownArgument(*board) + "\"" : std::string()) +
            (board && circuit ? " and " : "") +
            (circuit ? "circuit \"" + shownArgument(*circuit) + "\"" : std::string()) +
            "; --board and --circuit take a number or a name as the table shows them");
    // Circuits of other columns or outside --board and --circuit are dropped before analyse, so
    // only those shown can give warnings.
    std::erase_if(table.circuits, [&](const zarn::HistoryCircuit& c) {
        return (column && c.column != *column) || !chosen(c);
    });
    const auto warnings = zarn::analyse(table, settings);
    const zarn::TLStr& texts = doc.program().texts();
    if (plot) {
        // The plot is written before anything goes to standard output; if it cannot be written,
        // nothing is printed and the exit status is 2.
        const zarn::WriteResult written = zarn::writeFileAtomically(
            *plot, trendPlot(table, warnings, texts, *format), archiveFiles(archiveOption(args)));
        if (!written.ok)
            throw CommandError("cannot write " + zarn::escapeControls(*plot) + ": " +
                               written.message);
    }
    if (args.has("--json"))
        ctx.out << trendJson(table, warnings, texts).dump(2) << '\n';
    else if (args.has("--csv"))
        printTrendCsv(ctx.out, table);
    else
        printTrend(ctx.out, table, warnings, texts);
    return warnings.empty() ? 0 : ExitTrendWarnings;
}

// Usage errors go on to the common handling. Any other exception, CommandError included, is
// printed here and gives ExitTrendTrouble.
int runTrend(Context& ctx, const ParsedArgs& args) {
    try {
        return trend(ctx, args);
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        ctx.err << "zarnctl archive trend: " << errorText(e) << '\n';
        return ExitTrendTrouble;
    }
}

// OLD or NEW of zarnctl diff given as archive:ID, in the archive of $ZARN_ARCHIVE or the
// default one.
InspectionBytes readArchived(Context&, const std::string& idText) {
    // Always the archive of $ZARN_ARCHIVE or the default one: diff's operands carry no --archive.
    const int64_t id = idArgument(idText);
    auto archive = openArchive(std::nullopt, Access::Read);
    const auto summary = archive->summary(id);
    // The bytes are fetched only when a summary exists, as that summary names the inspection.
    auto bytes = summary ? archive->bytes(id) : std::nullopt;
    if (!bytes)
        throw CommandError("the archive " + archive->location().shown() + " holds no inspection " +
                           std::to_string(id));
    return {std::move(*bytes), za::archivedInspectionName(*summary)};
}

// Registers the "archive:" prefix as an inspection source during static initialization.
const RegisterInspectionSource archiveSource{"archive:", readArchived};

// One subcommand: the options it takes without a value, those that take one, and the function it
// runs.
struct Subcommand {
    const char* name;
    std::set<std::string> flags;
    std::set<std::string> valued;
    int (*run)(Context&, const ParsedArgs&);
};

// The first argument picks a subcommand by its exact name. The rest are parsed with that
// subcommand's own option sets and passed to its function. A missing or unknown name is a usage
// error.
int runArchive(Context& ctx) {
    static const Subcommand subcommands[] = {
        {"add", {"--force"}, with({}), runAdd},
        {"list",
         {"--json"},
         with({"--site", "--operator", "--since", "--until", "--text"}),
         runList},
        {"show", {"--json"}, with({}), runShow},
        {"get", {}, with({"-o", "--output"}), runGet},
        {"history", {"--json"}, with({}), runHistory},
        {"failures", {"--json"}, with({"--since"}), runFailures},
        {"due", {"--json"}, with({"--before"}), runDue},
        {"sync", {}, {"--from", "--to"}, runSync},
        {"upgrade", {}, with({}), runUpgrade},
        {"trend",
         {"--json", "--csv"},
         with({"--site", "--board", "--circuit", "--column", "--plot"}),
         runTrend},
    };
    if (ctx.args.empty())
        throw UsageError(
            "expected a subcommand: add, list, show, get, history, failures, due, sync, upgrade, "
            "trend");
    for (const auto& sub : subcommands) {
        if (ctx.args[0] != sub.name)
            continue;
        const std::vector<std::string> rest(ctx.args.begin() + 1, ctx.args.end());
        return sub.run(ctx, parseArgs(rest, sub.flags, sub.valued));
    }
    throw UsageError("unknown subcommand \"" + ctx.args[0] + "\"");
}

// Registers "archive" with its synopsis and help text, with runArchive as the handler.
const RegisterCommand reg{
    {"archive", "add|list|show|get|history|failures|due|sync|upgrade|trend ... [--archive URL]",
     "The inspection archive: every structure file added keeps its exact bytes, with its\n"
     "heading, comments and results searchable.\n"
     "  add FILE... [--force]      archive structure files; the same bytes twice are kept once.\n"
     "                             A file the reader does not take whole is refused with the\n"
     "                             reasons (--force archives it anyway)\n"
     "  list [--site TEXT] [--operator TEXT] [--text TEXT] [--since DATE] [--until DATE] [--json]\n"
     "                             the inspections, newest first; TEXT matches anywhere, ignoring\n"
     "                             case; --text searches file name, heading, comments and place "
     "names\n"
     "  show ID [--json]           one inspection\n"
     "  get ID -o FILE             the file exactly as it was added\n"
     "  history SITE-TEXT [--json] the inspections of a site, oldest first, with their failures\n"
     "  failures [--since DATE] [--json]\n"
     "                             every result marked \"!\", with site, place and date\n"
     "  due [--before DAY] [--json]\n"
     "                             the sites whose next test (the protocol's object page) falls\n"
     "                             before DAY (default: 60 days from today), by each site's\n"
     "                             latest inspection; next tests that are no date are listed\n"
     "                             apart. DAY is YYYY-MM-DD, D.M.YYYY or D. M. YYYY, no time\n"
     "  sync --from URL --to URL   copy the inspections the target lacks; run again after an\n"
     "                             interruption, it copies each one once\n"
     "  upgrade                    bring an archive of an earlier zarn up to date, and complete\n"
     "                             inspections an earlier zarn added meanwhile\n"
     "  trend --site TEXT [--board B] [--circuit C] [--column Riso|RLOW|Zloop|Ipsc|tdelta]\n"
     "        [--json | --csv] [--plot OUT.svg|OUT.png|OUT.pdf]\n"
     "                             a site's circuits across its inspections: one line per\n"
     "                             circuit and column, one column per inspection date, values\n"
     "                             in the column's unit (\"!\" failed, \"*\" the same circuit by\n"
     "                             names only, written after the value in --csv's cells too:\n"
     "                             \"0.5 !\"; \"(gone)\" a circuit not in the latest\n"
     "                             inspection, which never warns), then the warnings: a drift\n"
     "                             that reaches the limit before the next test (three\n"
     "                             inspections at least; without a next test date, before the\n"
     "                             date the site's usual interval gives, said so: the median\n"
     "                             between its inspections, for a single one ZARN.INI\n"
     "                             [PROTOCOLCHECK] TestIntervalMonths), a step (Riso below a\n"
     "                             tenth, Zloop above 1.5 times the value before, a value at\n"
     "                             the factor is none; [PROTOCOLCHECK] RisoStepFactor,\n"
     "                             ZloopStepFactor, written 0.1, 0,1 or 1e-1). A circuit keeps\n"
     "                             its history when renamed in place (by its numbers) or moved\n"
     "                             (by its names); a place it left is free for a new circuit.\n"
     "                             tdelta may be written tΔ. TEXT picks the site\n"
     "                             written so (its lines joined by \" / \" as the table shows\n"
     "                             them), else the only one containing it; B and C are a\n"
     "                             number or a name, ignoring case as TEXT does. --plot draws\n"
     "                             the charts (no display needed); OUT is replaced whole only\n"
     "                             once complete\n"
     "The archive: --archive URL, else $ZARN_ARCHIVE, else $XDG_DATA_HOME/zarn/archive.sqlite\n"
     "(~/.local/share/zarn/archive.sqlite). URL is an SQLite file (PATH or sqlite:PATH) or a\n"
     "PostgreSQL server (postgresql://[USER@]HOST/DB or \"host=... dbname=...\", with libpq's\n"
     "service, password-file and TLS settings); any other scheme is refused (a file whose name\n"
     "holds a colon is ./NAME). A password is never shown, but one on the command line is\n"
     "seen in ps by every local user: keep it in ~/.pgpass (or PGPASSFILE) or a service file\n"
     "(\"service=NAME\"). add, upgrade, sync's target and the desktop make a\n"
     "missing SQLite file (mode 0600; the default file's folders 0700) or bring an older archive\n"
     "up to date; the other commands only read, and refuse a file that is no zarn archive\n"
     "without writing to it. TEXT ignores case by Unicode's rules (UTF-8, at most 1000 bytes).\n"
     "DATE (list, failures) is YYYY-MM-DD or YYYY-MM-DDTHH:MM in local time; --until DATE\n"
     "includes that day. An inspection's date is its file's time, else when it was archived.\n"
     "A read command that finds an earlier write interrupted says so: upgrade or any add\n"
     "recovers it. Once upgrade has run, earlier zarn versions can no longer add.\n"
     "add goes on after a file it cannot archive and reports each one.\n"
     "Exit status: 0 done (due: also when no site is due), 3 a file not archived as it was not\n"
     "taken whole, 130 interrupted by Ctrl-C, 143 by SIGTERM, 129 by SIGHUP (nothing of the\n"
     "interrupted file is kept), 2 wrong arguments, 1 other failures. trend: 0 no warnings,\n"
     "1 warnings, 2 wrong arguments or trouble (no such site, several sites match, no circuit\n"
     "of the site is B or C, the archive cannot be read, the standard output cannot be\n"
     "written).",
     runArchive}};

} // namespace
} // namespace zarnctl
