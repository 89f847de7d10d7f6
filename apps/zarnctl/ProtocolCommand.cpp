// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl protocol show|fill|set|check: the inspection protocol of a structure file, shown,
// filled from the results, typed into by a script, and checked, with the document's own
// operations (Document::fillProtocol, Document::checkProtocol).
#include "ArchiveAccess.h"
#include "Command.h"
#include "DocumentLoader.h"
#include "OutputArgument.h"
#include "ProtocolJson.h"
#include "ReportFile.h"
#include "TrendOutput.h"
#include "archive/InspectionReader.h"
#include "core/app/PrintMargins.h"
#include "core/base/AtomicFile.h"
#include "core/base/CalendarDate.h"
#include "core/base/TextRoutines.h"
#include "core/document/DocumentProtocol.h"
#include "core/inspection/CircuitHistory.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/ProtocolForms.h"
#include "core/inspection/ProtocolTyping.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/TextEncoding.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

namespace zarnctl {
namespace {

using json = nlohmann::ordered_json;
using namespace zarn;

// The name of a page kind, used in show's headings and in the messages of set. A value outside the
// listed kinds falls through to plain "page".
const char* kindName(PageKind kind) {
    switch (kind) {
    case PageKind::Object:
        return "object page";
    case PageKind::Block:
        return "block page";
    case PageKind::LightningRod:
        return "lightning-rod page";
    case PageKind::FloorPlan:
        return "floor-plan page";
    case PageKind::BlockMeasurement:
        return "block measurement page";
    case PageKind::LightningRodMeasurement:
        return "lightning-rod measurement page";
    }
    return "page";
}

// One line of a cell or name: its line breaks (CR) shown as " / ", as a two-line heading
// reads on a printed form; " | " separates the columns.
std::string oneLine(LoadedDocument& doc, std::string_view bytes) {
    // CR becomes " / " and LF is dropped, so a CR LF pair yields one separator: "Fuse\r\ntype"
    // reads "Fuse / type". CR and LF are passed to escapeControls as its second argument, so the
    // loop below still finds them as bytes.
    std::string out;
    // Control bytes (an instrument's ESC sequences) are shown escaped, as show and view do.
    for (char c : escapeControls(doc.display(bytes), "\r\n")) {
        if (c == '\r')
            out += " / ";
        else if (c != '\n')
            out += c;
    }
    return out;
}

// Stored bytes shown as one line ("Fuse$type" is stored with a line break).
std::string displayLine(LoadedDocument& doc, std::string_view bytes) {
    // Unlike oneLine, each CR or LF becomes one space, so "Fuse\r\ntype" reads "Fuse  type", with
    // two spaces.
    std::string h = escapeControls(doc.display(bytes), "\r\n");
    for (char& c : h)
        if (c == '\r' || c == '\n')
            c = ' ';
    return h;
}

// A column's heading as one line.
std::string columnHeading(LoadedDocument& doc, const TStringGridAll2& table, int column) {
    // Row 0 of a table holds its headings. The cell is addressed column first, then row.
    return displayLine(doc, table.cell(column, 0));
}

// The caption of edit `edit` of the form page `page`, as one line.
std::string fieldCaption(LoadedDocument& doc, const TProtocol& protocol, int page, int edit) {
    // The caption is found through the layout of the page's kind: the first layout line whose edit
    // number matches gives the label key. The key is then looked up in the form's own labels.
    // Empty when the page is no form, no layout line has that edit, or the form lacks the label.
    const TPages& entry = protocol.entry(page);
    const TFormPage* form = protocol.formPage(entry);
    if (!form)
        return {};
    for (const FormLine& line : formLayout(entry.kind))
        if (line.edit == edit) {
            const auto caption = form->labels().find(line.label);
            return caption == form->labels().end() ? std::string()
                                                   : displayLine(doc, caption->second);
        }
    return {};
}

// The structure file whose protocol a command works on, read as `convert` reads it.
void readWhole(LoadedDocument& doc, const std::string& in, const std::string& out,
               std::ostream& err, std::string_view command) {
    // The force argument is std::nullopt, so a file the reader could not take whole is always
    // refused here; fill and set have no --force.
    const auto result = doc.readResults(in);
    requireWholeFile(result, in, out, std::nullopt, err, command); // no --force here
}

// A failed writeTo becomes a CommandError carrying the document's writeError text.
void write(LoadedDocument& doc, const std::string& out) {
    if (!doc.document().writeTo(out))
        throw CommandError("cannot write " + zarn::escapeControls(out) + ": " +
                           doc.document().writeError());
}

// An -o given with an empty value counts as missing, the same as no -o at all.
std::string outputOf(const ParsedArgs& args) {
    const auto out = args.value("-o");
    if (!out || out->empty())
        throw UsageError("the output file is missing (-o OUT)");
    return *out;
}

// Exactly one positional argument is accepted; none or several are a usage error.
const std::string& oneFile(const ParsedArgs& args) {
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    return args.positional[0];
}

// Names on `err` the limits of ZARN.INI [PROTOCOLCHECK] that cannot be read: the checks use
// their defaults.
void nameUnreadableLimits(LoadedDocument& doc, std::ostream& err, std::string_view command) {
    // The limits are read from the program's settings only to name the keys that cannot be read;
    // the checks themselves read the limits again.
    nameUnreadableSettings(err, command, readCheckLimits(doc.program().settings()).unreadable);
}

// --- show and check ------------------------------------------------------------------------

// show and check say "no protocol pages" (and check "findings") with exit status 1; trouble
// has its own status.
constexpr int ExitNoPages = 1;
// Trouble shares exit status 2 with wrong arguments, as the help text's exit statuses say.
constexpr int ExitTrouble = 2;

// Runs show or check: a FILE that cannot be read, or that holds another family's results, and
// any other failure exit 2 with the reason; wrong arguments stay usage errors.
int withTroubleStatus(Context& ctx, std::string_view command, const std::function<int()>& run) {
    // A UsageError is rethrown so it reaches the caller's handling of wrong arguments. Any other
    // std::exception is printed as "command: text" and turned into status 2. An exception not
    // derived from std::exception is not caught here.
    try {
        return run();
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        ctx.err << command << ": " << errorText(e) << '\n';
        return ExitTrouble;
    }
}

// Reads FILE whole for show and check, saying on `err` what the reader could not take; false,
// said on `err`, when it has no protocol pages.
bool readProtocolOf(LoadedDocument& doc, const std::string& in, std::ostream& err,
                    std::string_view command, bool unreadAsWarning) {
    // What could not be read is reported first, as a warning when unreadAsWarning is set (check
    // sets it, show does not). Only then are the pages counted, so a file read without trouble can
    // still return false.
    const auto result = doc.readResults(in);
    reportUnread(result, in, err, command, unreadAsWarning);
    if (doc.document().protocol().pageCount() > 0)
        return true;
    err << command << ": " << escapeControls(in)
        << " has no protocol pages (zarnctl protocol fill makes them)\n";
    return false;
}

// --- show ----------------------------------------------------------------------------------

void printPage(LoadedDocument& doc, std::ostream& os, int n, const TPages& entry) {
    // A page is a form page when formPage finds one; otherwise it is shown as a measurement page,
    // with its names taken from table 0.
    const TProtocol& protocol = doc.document().protocol();
    os << "Page " << n << ": " << kindName(entry.kind) << ' ' << entry.index;
    if (const TFormPage* form = protocol.formPage(entry)) {
        os << " (object \"" << oneLine(doc, form->objectName) << '"';
        // The object page itself belongs to no block, so only its object name is shown.
        if (entry.kind != PageKind::Object)
            os << ", block \"" << oneLine(doc, form->blockName) << '"';
        os << ")\n";
        // Edits count from 1, as set addresses them; empty edits are left out of the listing.
        for (int k = 1; k <= form->editCount(); ++k)
            if (!form->edit(k).empty())
                os << "  edit " << k << ": " << oneLine(doc, form->edit(k)) << '\n';
        if (form->checkCount() > 0)
            os << "  checks 1.." << form->checkCount() << ": " << form->checksText() << '\n';
        if (entry.kind == PageKind::FloorPlan)
            os << "  picture: " << oneLine(doc, static_cast<const TTlorisPage*>(form)->pictureFile)
               << '\n';
        return;
    }
    // The object and block names of a measurement page are taken from table 0 only.
    const TMeasurementPage* m = protocol.measurementPage(entry);
    os << " (object \"" << oneLine(doc, m->table(0).objectName) << "\", block \""
       << oneLine(doc, m->table(0).blockName) << "\")\n";
    // Measured values typed by hand carry the printout's sign, and its legend follows.
    const TLStr& texts = doc.document().program().texts();
    bool anyTyped = false;
    // Both tables are shown, numbered 1 and 2 as set's cell:T counts them. The FilledCells of each
    // table lets cellOrigin tell a typed cell from one filled from the results.
    for (int t = 0; t < 2; ++t) {
        const TStringGridAll2& table = m->table(t);
        const FilledCells record(table);
        os << "  table " << t + 1 << " (" << table.rowCount() << " rows x " << table.colCount()
           << " columns):\n";
        // Every row is listed from 0, header and unit rows included, under the row numbers that
        // set takes.
        for (int r = 0; r < table.rowCount(); ++r) {
            os << "    " << r << ':';
            for (int c = 0; c < table.colCount(); ++c) {
                os << (c ? " | " : " ") << oneLine(doc, table.cell(c, r));
                if (cellOrigin(table, record, m->kind(), t, c, r) == CellOrigin::Typed) {
                    os << ' ' << ownKeyText(texts, "ProtTypedSign_3");
                    anyTyped = true;
                }
            }
            os << '\n';
        }
    }
    // The legend is printed once, after both tables, and only when at least one cell carried the
    // typed sign.
    if (anyTyped)
        os << "  " << ownKeyText(texts, "ProtTypedLegend_40") << '\n';
}

// With --json, each page object starts with its 1-based "page" number; protocolPageJson's keys
// follow it in order, since ordered_json keeps insertion order. Without --json, the same directory
// order is printed as text.
int show(Context& ctx, const ParsedArgs& args) {
    const std::string& in = oneFile(args);
    LoadedDocument doc(ctx);
    // A file without protocol pages exits 1, after readProtocolOf has said so on ctx.err.
    if (!readProtocolOf(doc, in, ctx.err, "zarnctl protocol show", false))
        return ExitNoPages;
    const TProtocol& protocol = doc.document().protocol();
    if (args.has("--json")) {
        json pages = json::array();
        int n = 0;
        for (const TPages& e : protocol.directory()) {
            json page = {{"page", ++n}};
            page.update(protocolPageJson(doc, e));
            pages.push_back(std::move(page));
        }
        ctx.out << json{{"pages", std::move(pages)}}.dump(2) << '\n';
    } else {
        ctx.out << "Protocol of " << escapeControls(in) << ": " << protocol.pageCount()
                << " pages\n";
        int n = 0;
        for (const TPages& e : protocol.directory())
            printPage(doc, ctx.out, ++n, e);
    }
    return 0;
}

// Wraps show so that read failures become exit 2 while argument errors stay usage errors.
int runShow(Context& ctx, const ParsedArgs& args) {
    return withTroubleStatus(ctx, "zarnctl protocol show", [&] { return show(ctx, args); });
}

// --- fill ----------------------------------------------------------------------------------

int runFill(Context& ctx, const ParsedArgs& args) {
    // Arguments and the output are checked before anything is read, so a refused command touches
    // no file. The file is filled in memory and written. The checks then run on the filled
    // document, so findings never stop the file from being written.
    const std::string& in = oneFile(args);
    const std::string out = outputOf(args);
    checkOutputArgument(out, {in});
    LoadedDocument doc(ctx);
    readWhole(doc, in, out, ctx.err, "zarnctl protocol fill");
    FillOptions options;
    // New pages take the results file's date as their test date.
    options.testDate = resultsDate(in);
    const FillReport report = fillProtocol(doc.document(), options);
    write(doc, out);
    // Unreadable limits are named only after the write, just before the checks that use their
    // defaults.
    nameUnreadableLimits(doc, ctx.err, "zarnctl protocol fill");
    const auto findings = checkProtocol(doc.document());
    // The summary follows messagesFor, so it never lands inside an -o /dev/stdout. The lines of
    // what was replaced always go to ctx.err.
    std::ostream& said = messagesFor(ctx, out);
    said << "Filled " << escapeControls(out) << ": " << report.pagesAdded << " pages made, "
         << report.rowsAdded << " rows added, " << report.cellsFilled << " cells filled, "
         << report.replaced.size() << " values replaced, " << report.emptied.size()
         << " values emptied, " << report.gone.size() << " places no longer measured\n";
    // What the results replaced, and the places that are gone, for the inspector to see.
    for (const std::string& line : fillReportLines(report, &doc.document().program().texts()))
        ctx.err << escapeControls(doc.display(line)) << '\n';
    // The hint names the filled file to check; /dev/null, a pipe or a terminal keeps none.
    std::error_code notAFile;
    // The error_code overload makes a missing or unreadable path yield false instead of throwing.
    // The hint is then dropped, as it is for a pipe or a terminal.
    const bool kept = std::filesystem::is_regular_file(out, notAFile);
    said << "Checks: " << findings.size() << " findings"
         << (findings.empty() || !kept ? ""
                                       : " (zarnctl protocol check " + escapeControls(out) + ")")
         << '\n';
    return 0;
}

// --- set -----------------------------------------------------------------------------------

struct FieldSetting {
    // The page is the 1-based place in the directory, and 0 means none. The table is 1 or 2 as
    // typed. The row and column count from 0 as the file stores them.
    int page = 0;
    std::string field; // as given, for messages
    enum class Kind { Edit, Check, Cell } kind = Kind::Edit;
    int number = 0; // edit or check box
    int table = 0, row = 0, column = 0;
    std::string value;
};

// Only ASCII digits pass, so "+3", " 3" and "-1" are refused whatever strictInt accepts; an empty
// text fails as well. The field is named in the message.
int fieldNumber(const std::string& text, const std::string& field) {
    const auto n = text::strictInt(text);
    if (!n || *n < 0 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--field " + field + ": \"" + text + "\" is not a number");
    return *n;
}

// The kind is the text before the first colon; without a colon the rest is empty, so "edit" alone
// fails as not a number. A cell needs exactly two commas. "cell:1,2,3" gives a = 1, b = 3, table
// "1", row "2" and column "3". "cell:1,2" finds no second comma and is refused.
FieldSetting parseField(const std::string& field) {
    FieldSetting s;
    s.field = field;
    const auto colon = field.find(':');
    const std::string kind = field.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : field.substr(colon + 1);
    if (kind == "edit" || kind == "check") {
        s.kind = kind == "edit" ? FieldSetting::Kind::Edit : FieldSetting::Kind::Check;
        s.number = fieldNumber(rest, field);
        return s;
    }
    if (kind == "cell") {
        s.kind = FieldSetting::Kind::Cell;
        const auto a = rest.find(',');
        const auto b = a == std::string::npos ? a : rest.find(',', a + 1);
        if (b == std::string::npos || rest.find(',', b + 1) != std::string::npos)
            throw UsageError("--field " + field + ": a cell is cell:T,R,C");
        s.table = fieldNumber(rest.substr(0, a), field);
        s.row = fieldNumber(rest.substr(a + 1, b - a - 1), field);
        s.column = fieldNumber(rest.substr(b + 1), field);
        return s;
    }
    throw UsageError("--field " + field + ": a field is edit:K, check:K or cell:T,R,C");
}

// The settings in the order given: each --field takes the --page before it and the --value
// after it.
std::vector<FieldSetting> settingsOf(const ParsedArgs& args) {
    // args.repeated keeps the command-line order. The page carries over to every later field until
    // the next --page, and `open` marks a field still waiting for its value. So "--page 2 --field
    // edit:1 --value A --field check:3 --value 1" makes two settings on page 2. A --page or
    // --field while a field is open, or a --value with none open, is refused: each field gets
    // exactly one value.
    std::vector<FieldSetting> out;
    int page = 0;
    bool open = false;
    for (const auto& [option, value] : args.repeated) {
        if (option == "--page") {
            if (open)
                throw UsageError("--field " + out.back().field + " has no --value");
            // The page ranges from 1 to 1,000,000 here, so 0 can stand for "no page yet". The
            // upper bound against the real page count is checked later, in apply.
            page = numberOption("--page", value, 1, 1'000'000);
        } else if (option == "--field") {
            if (open)
                throw UsageError("--field " + out.back().field + " has no --value");
            if (page == 0)
                throw UsageError("--field " + value + " needs a --page before it");
            out.push_back(parseField(value));
            out.back().page = page;
            open = true;
        } else {
            if (!open)
                throw UsageError("--value \"" + value + "\" needs a --field before it");
            out.back().value = value;
            open = false;
        }
    }
    if (open)
        throw UsageError("--field " + out.back().field + " has no --value");
    if (out.empty())
        throw UsageError("nothing to set: give --page N --field F --value TEXT");
    return out;
}

std::string pageName(int n, const TPages& e) {
    return "page " + std::to_string(n) + " (" + kindName(e.kind) + ")";
}

// Sets one field as the protocol window stores what is typed there (ProtocolTyping.h); a
// field the page lacks is a UsageError naming it.
void apply(TProtocol& protocol, const FieldSetting& s, int codePage) {
    // The page is checked against the loaded protocol here; settingsOf already keeps it at 1 or
    // more.
    if (s.page > protocol.pageCount())
        throw UsageError("--page " + std::to_string(s.page) + ": the protocol has " +
                         std::to_string(protocol.pageCount()) + " pages");
    const TPages& e = protocol.entry(s.page);
    const std::string where = pageName(s.page, e);
    if (s.kind == FieldSetting::Kind::Cell) {
        TMeasurementPage* m = protocol.measurementPage(e);
        if (!m)
            throw UsageError(where + " has no tables (" + s.field + ")");
        if (s.table < 1 || s.table > 2)
            throw UsageError(where + " has tables 1 and 2, not " + std::to_string(s.table));
        // The table is read through the const overload only to check the bounds; the change itself
        // goes through setTypedCell.
        const TStringGridAll2& table = std::as_const(*m).table(s.table - 1);
        // fieldNumber refuses negative numbers, so only the upper bounds of column and row need
        // checking.
        if (s.column >= table.colCount())
            throw UsageError(where + " table " + std::to_string(s.table) + " has no column " +
                             std::to_string(s.column) + " (columns 0 to " +
                             std::to_string(table.colCount() - 1) + ")");
        if (s.row < 2)
            throw UsageError(s.field + ": rows 0 and 1 are the header and unit rows; data rows "
                                       "start at 2");
        if (s.row >= 65536)
            throw UsageError(s.field + ": a table holds rows up to 65535");
        // A row at or past the table's current row count, up to 65535, is accepted; its original
        // text is then empty.
        const std::string original = s.row < table.rowCount() ? table.cell(s.column, s.row) : "";
        setTypedCell(*m, s.table - 1, s.column, s.row, typedCellText(s.value, original, codePage));
        return;
    }
    TFormPage* form = protocol.formPage(e);
    const bool edit = s.kind == FieldSetting::Kind::Edit;
    // A page that is not a form has no edits or check boxes: its count is 0, so any number is
    // refused with "(it has none)".
    const int count = !form ? 0 : edit ? form->editCount() : form->checkCount();
    if (s.number < 1 || s.number > count)
        throw UsageError(where + " has no " + (edit ? "edit " : "check box ") +
                         std::to_string(s.number) +
                         (count ? " (it has " + std::string(edit ? "edits" : "check boxes") +
                                      " 1 to " + std::to_string(count) + ")"
                                : std::string(" (it has none)")));
    if (edit) {
        // The typed text is converted together with the edit's current text and the language's
        // code page, as the protocol window stores it.
        form->setEdit(s.number, typedLineText(s.value, form->edit(s.number), codePage));
    } else {
        // Only exactly "1" or "0" is accepted; "yes", "true" and " 1" are usage errors.
        if (s.value != "1" && s.value != "0")
            throw UsageError(s.field + ": a check box takes 1 or 0, not \"" +
                             shownArgument(s.value) + "\"");
        form->setCheck(s.number, s.value == "1");
    }
}

// All settings are parsed before the output is checked or the file read. They are applied in the
// given order to one document in memory, so a later setting of the same field wins. A setting the
// page lacks throws before the write, which leaves OUT untouched.
int runSet(Context& ctx, const ParsedArgs& args) {
    const std::string& in = oneFile(args);
    const std::string out = outputOf(args);
    const auto settings = settingsOf(args);
    checkOutputArgument(out, {in});
    LoadedDocument doc(ctx);
    readWhole(doc, in, out, ctx.err, "zarnctl protocol set");
    for (const FieldSetting& s : settings)
        apply(doc.document().protocol(), s, doc.codePage());
    doc.document().setSaved(false);
    write(doc, out);
    return 0;
}

// --- check ---------------------------------------------------------------------------------

constexpr int ExitNoFindings = 0;
// Findings share exit status 1 with "no protocol pages".
constexpr int ExitFindings = 1;

// The trend warnings of FILE's site in the archive `history`, FILE's own values the latest
// unless the archive holds FILE already.
struct FileTrend {
    HistoryTable table;
    std::vector<HistoryWarning> warnings;
};
// The file's bytes are read again, apart from the LoadedDocument, to make the archive's inspection
// record of it. The archive is opened read-only. An ArchiveError becomes a CommandError, so
// report's history callback can catch it and check's wrapper prints it with exit 2.
FileTrend fileTrend(LoadedDocument& doc, const std::string& in,
                    const std::optional<std::string>& history, std::ostream& err,
                    const char* command = "zarnctl protocol check") {
    const TrendSettings settings = readTrendSettings(doc.program().settings());
    nameUnreadableSettings(err, command, settings.unreadable);
    auto file = readRegularFile(in);
    if (!file.ok)
        throw CommandError("cannot read " + zarn::escapeControls(in) + ": " + file.message);
    const archive::InspectionRecord record =
        archive::readInspection(std::move(file.bytes), in, file.modified, doc.program().namef(),
                                doc.codePage())
            .record;
    if (record.siteLines.empty())
        err << command << ": " << escapeControls(in)
            << " names no test site: its history is its own values alone\n";
    auto archive = openArchive(history, archive::Archive::Access::Read);
    FileTrend out;
    try {
        // A test date that cannot be read becomes the default CalendarDate{} rather than an error.
        out.table = archive->circuitHistoryWith(
            record, readCalendarDate(resultsDate(in)).value_or(CalendarDate{}));
    } catch (const archive::ArchiveError& e) {
        throw CommandError(e.what());
    }
    out.warnings = analyse(out.table, settings);
    return out;
}

// An empty --history is refused rather than taken as the default archive. A file without protocol
// pages still gets its trend warnings when --history is given, but it exits 1 all the same.
int check(Context& ctx, const ParsedArgs& args) {
    const std::string& in = oneFile(args);
    const auto history = args.value("--history");
    if (history && history->empty())
        throw UsageError("--history needs an archive (a file or a postgresql:// URL)");
    LoadedDocument doc(ctx);
    const bool pages = readProtocolOf(doc, in, ctx.err, "zarnctl protocol check", true);
    if (!pages && !history)
        return ExitNoPages;
    nameUnreadableLimits(doc, ctx.err, "zarnctl protocol check");
    // No pages means no checks: findings stay empty, and only the trend can report.
    const auto findings = pages ? checkProtocol(doc.document()) : std::vector<Finding>();
    const std::optional<FileTrend> trend =
        history ? std::optional(fileTrend(doc, in, *history, ctx.err)) : std::nullopt;
    const TLStr& texts = doc.program().texts();
    const TProtocol& protocol = doc.document().protocol();
    // For a form field, Finding::column holds the edit's number; for a table, Finding::table is
    // the 0-based table index. A page that is neither gives an empty heading.
    auto heading = [&](const Finding& f) {
        if (f.table == Finding::FormField)
            return fieldCaption(doc, protocol, f.page, f.column);
        const TMeasurementPage* m = protocol.measurementPage(protocol.entry(f.page));
        return m ? columnHeading(doc, m->table(f.table), f.column) : std::string();
    };
    // Where a finding is, as protocol set names it: a form's field, or a table's cell.
    auto where = [](const Finding& f) {
        return f.table == Finding::FormField
                   ? "edit " + std::to_string(f.column)
                   : "table " + std::to_string(f.table + 1) + ", row " + std::to_string(f.row) +
                         ", column " + std::to_string(f.column);
    };
    if (args.has("--json")) {
        json list = json::array();
        for (const Finding& f : findings) {
            json item = {{"page", f.page}};
            // The JSON field uses set's own "edit:K" form.
            if (f.table == Finding::FormField)
                item["field"] = "edit:" + std::to_string(f.column);
            else
                item.update({{"table", f.table + 1}, {"row", f.row}, {"column", f.column}});
            item.update({{"heading", heading(f)},
                         {"kind", findingKindName(f.kind)},
                         {"marker", f.marker},
                         {"message", doc.display(f.message)}});
            list.push_back(std::move(item));
        }
        json out = {{"findings", std::move(list)}};
        if (trend) {
            json warnings = json::array();
            for (const HistoryWarning& w : trend->warnings)
                warnings.push_back(trendWarningJson(trend->table, w, texts));
            out["trend"] = std::move(warnings);
        }
        ctx.out << out.dump(2) << '\n';
    } else {
        for (const Finding& f : findings)
            ctx.out << "page " << f.page << ", " << where(f) << " (" << heading(f) << ") "
                    << f.marker << ' ' << escapeControls(doc.display(f.message)) << '\n';
        if (trend)
            for (const HistoryWarning& w : trend->warnings)
                ctx.out << escapeControls(warningText(trend->table, w, &texts)) << '\n';
        // The trend warning count appears only when --history was given.
        ctx.out << findings.size() << " findings";
        if (trend)
            ctx.out << ", " << trend->warnings.size() << " trend warnings";
        ctx.out << '\n';
    }
    // No pages gives exit 1 before the findings are weighed; otherwise any finding or trend
    // warning gives 1, and none gives 0.
    if (!pages)
        return ExitNoPages;
    return findings.empty() && (!trend || trend->warnings.empty()) ? ExitNoFindings : ExitFindings;
}

int runCheck(Context& ctx, const ParsedArgs& args) {
    return withTroubleStatus(ctx, "zarnctl protocol check", [&] { return check(ctx, args); });
}

// The flags and values of `zarnctl report` are extended with protocol report's own. The
// combinations are checked before the file is loaded: --node, --history and --archive each need
// --with-results, and the paired switches exclude each other.
int runReport(Context& ctx, const std::vector<std::string>& args) {
    std::set<std::string> flags = ReportFlags;
    flags.insert({"--with-results", "--findings", "--no-findings", "--history", "--no-history"});
    std::set<std::string> values = ReportValues;
    values.insert("--archive");
    const ParsedArgs parsed = parseArgs(args, flags, values);
    if (parsed.value("--node") && !parsed.has("--with-results"))
        throw UsageError("--node picks the results of --with-results");
    if (parsed.has("--findings") && parsed.has("--no-findings"))
        throw UsageError("give --findings or --no-findings, not both");
    if (parsed.has("--history") && parsed.has("--no-history"))
        throw UsageError("give --history or --no-history, not both");
    const auto archiveName = archiveOption(parsed);
    if ((parsed.has("--history") || archiveName) && !parsed.has("--with-results"))
        throw UsageError("--history and --archive add the history to the inspection report of "
                         "--with-results");
    if (archiveName && archiveName->empty())
        throw UsageError("--archive needs an archive (a file or a postgresql:// URL)");
    ProtocolPrintOptions options;
    options.withResults = parsed.has("--with-results");
    // Without --node, every board's results follow.
    options.everyBoard = !parsed.value("--node");
    // Without either switch, options.findings keeps its default; with one, --findings sets it true
    // and --no-findings false.
    if (parsed.has("--findings") || parsed.has("--no-findings"))
        options.findings = parsed.has("--findings");
    const ReportJob job = reportJobFromArgs(parsed);
    LoadedDocument doc(ctx);
    // The history asked for must be there; the one the setting asks for is left out when the
    // archive cannot be read, as the desktop leaves it out.
    const bool asked = parsed.has("--history") || archiveName;
    // The history callback is set only with --with-results and without --no-history, and then when
    // --history or --archive asked for it or the PrintHistory setting is on. With an explicit
    // request a CommandError propagates and stops the report; otherwise it is named on ctx.err and
    // the report is printed without the history.
    if (options.withResults && !parsed.has("--no-history") &&
        (asked || PrintHistorySetting::load(doc.program().settings())))
        options.history = [&ctx, &job, archiveName,
                           asked](LoadedDocument& read) -> std::optional<HistoryTable> {
            try {
                return fileTrend(read, job.file, archiveName, ctx.err, "zarnctl protocol report")
                    .table;
            } catch (const CommandError& e) {
                if (asked)
                    throw;
                ctx.err << "zarnctl protocol report: printed without the history of the "
                           "circuits: "
                        << errorText(e) << '\n';
                return std::nullopt;
            }
        };
    // The done text goes through messagesFor on the PDF name, so a PDF written to standard output
    // gets no message inside it.
    messagesFor(ctx, job.pdf) << reportDoneText(
        job, runProtocolReportJob(doc, job, options, ctx.ui, ctx.err));
    return 0;
}

// Each subcommand is parsed with only its own flags and values; set also declares --page, --field
// and --value as repeated, which keeps their order for settingsOf. report parses its own
// arguments.
int runProtocol(Context& ctx) {
    if (ctx.args.empty())
        throw UsageError("expected a subcommand: show, fill, set, check, report");
    const std::string sub = ctx.args[0];
    const std::vector<std::string> rest(ctx.args.begin() + 1, ctx.args.end());
    if (sub == "show")
        return runShow(ctx, parseArgs(rest, {"--json"}, {}));
    if (sub == "fill")
        return runFill(ctx, parseArgs(rest, {}, {"-o", "--output"}));
    if (sub == "set")
        return runSet(ctx,
                      parseArgs(rest, {}, {"-o", "--output"}, {"--page", "--field", "--value"}));
    if (sub == "check")
        return runCheck(ctx, parseArgs(rest, {"--json"}, {"--history"}));
    if (sub == "report")
        return runReport(ctx, rest);
    throw UsageError("unknown subcommand \"" + sub + "\"");
}

// The command is registered when this file's statics are initialized, with its usage line, its
// help text with the exit statuses, and runProtocol as its entry.
const RegisterCommand reg{
    {"protocol", "show|fill|set|check|report FILE ...",
     "The inspection protocol of a structure file.\n"
     "  show FILE [--json]          the page directory and every page's fields and tables\n"
     "                              (columns separated by \" | \", a cell's lines by \" / \")\n"
     "  fill FILE -o OUT            Fill from Results, as the desktop does: the object page,\n"
     "                              per block a block page and the schedule of test results,\n"
     "                              the RCD table, lightning-rod pages; new pages take the\n"
     "                              remembered defaults of ZARN.INI and FILE's date as test\n"
     "                              date. Pages and rows are found by the places' numbers,\n"
     "                              so renamed places keep theirs; filling again adds no page\n"
     "                              twice. The results own the measured columns; fuse type,\n"
     "                              In, cable section, remarks and forms are never touched.\n"
     "                              Every measured value replaced by another (place, column,\n"
     "                              old -> new) and every place no longer measured is listed\n"
     "                              on standard error\n"
     "  set FILE -o OUT --page N --field edit:K|check:K|cell:T,R,C --value TEXT ...\n"
     "                              types into the pages: N is the page's place in the\n"
     "                              directory (from 1), K an edit's or check box's number (a\n"
     "                              check box takes 1 or 0), T the table (1 or 2), R and C\n"
     "                              count from 0 as the file stores them (rows 0 and 1 are\n"
     "                              the header and unit rows). --page, --field and --value\n"
     "                              repeat; each --field takes the --page before it. TEXT\n"
     "                              is stored as the desktop's protocol window stores what\n"
     "                              is typed: in the code page of the language, a line feed\n"
     "                              in a cell as its line break, TAB and line feeds in an\n"
     "                              edit as spaces\n"
     "  check FILE [--json]         the checks: not measured, failed, Riso against the\n"
     "                              limit of its test voltage, Zloop against LoopFactor x\n"
     "                              Cmin x U0 / (k x In), RCD trip time (general, delayed),\n"
     "                              an object page's number of switch blocks that is not the\n"
     "                              number the results hold (the page keeps it: it may be\n"
     "                              typed; --json names the field, \"field\": \"edit:3\");\n"
     "                              limits in ZARN.INI [PROTOCOLCHECK] U0, RisoMin, RcdTime,\n"
     "                              RcdTimeDelayed, Cmin, LoopFactor (a key that cannot be\n"
     "                              read is named on standard error and its default used).\n"
     "         [--history ARCHIVE]  adds the trend warnings of FILE's test site in ARCHIVE\n"
     "                              (a file or postgresql:// URL, only read), FILE being the\n"
     "                              latest inspection unless it is archived (an archived\n"
     "                              inspection of its day gives way to it; its day is its\n"
     "                              test date, else its file's day in UTC, as the archive\n"
     "                              dates it): a drift that reaches the limit before the\n"
     "                              next test, a step (see `zarnctl archive trend`)\n"
     "  report FILE (-o OUT.pdf [--paper NAME] | --printer NAME) [--with-results\n"
     "         [--node PATH] [--history | --no-history] [--archive URL]]\n"
     "         [--findings | --no-findings] [--pages A-B] [--landscape]\n"
     "         [--copies N] [--no-collate] [--force]\n"
     "                              prints every page in directory order on the printout\n"
     "                              heading, as the desktop's Print Protocol does: forms with\n"
     "                              their values and ticked boxes, measurement tables with\n"
     "                              their titles and heading rows on every page, floor plans\n"
     "                              with their pictures. A cell with a finding of the checks\n"
     "                              prints its marker (! fault, ? not evaluated) and each\n"
     "                              board's findings follow its tables; --no-findings prints\n"
     "                              the bare schedule, --findings the findings, whatever\n"
     "                              ZARN.INI [MARGINS] PrintFindings (0 or 1) says.\n"
     "                              --with-results adds the results report of every board\n"
     "                              (or of PATH alone) after it, each page of a board's\n"
     "                              results titled with its name, in the same PDF or job, the\n"
     "                              pages numbered through (Print Inspection Report). The\n"
     "                              history of the circuits follows it, a page per board\n"
     "                              (charts, the trend warnings: FILE's own values the\n"
     "                              latest, the archived inspections of its site before),\n"
     "                              with --history, or without either switch when ZARN.INI\n"
     "                              [MARGINS] PrintHistory=1 says so (then an archive that\n"
     "                              cannot be read is named and the report printed without\n"
     "                              it); the archive is --archive URL, else $ZARN_ARCHIVE,\n"
     "                              else the default file. The other options are those of\n"
     "                              `zarnctl report`\n"
     "OUT is replaced whole only once complete; OUT being FILE is refused. A FILE the reader\n"
     "cannot take whole is not written (see `convert`).\n"
     "Exit status: fill, set and report: 0 done, 2 wrong arguments (a field the page lacks,\n"
     "OUT is FILE, an unknown printer queue), 3 not written as FILE was not read whole, 1\n"
     "other failures (the earlier OUT stays as it was; report of a file without protocol\n"
     "pages; a queue that refuses the job). show: 0 shown, 1 FILE has no protocol pages, 2\n"
     "wrong arguments or a FILE that cannot be read or holds another data family's results.\n"
     "check: 0 no findings (nor trend warnings), 1 findings, trend warnings or no protocol\n"
     "pages, 2 as for show (also an archive that cannot be read, or a standard output that\n"
     "cannot be written).",
     runProtocol}};

} // namespace
} // namespace zarnctl
