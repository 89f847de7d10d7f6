// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Archive.h"

#include "archive/Database.h"
#include "archive/InspectionReader.h"
#include "archive/Sha256.h"
#include "core/base/UserInteraction.h"
#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unicode/ucasemap.h>
#include <unistd.h>

namespace zarn::archive {

// Neither engine folds more than ASCII by itself, so the searched keys are stored folded and
// the terms folded alike.
std::string foldCase(std::string_view text) {
    static const std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* made = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("ICU's case folding is not available: ") +
                                     u_errorName(status));
        return std::unique_ptr<UCaseMap, void (*)(UCaseMap*)>(made, ucasemap_close);
    }();
    if (text.size() > static_cast<size_t>(INT32_MAX / 4))
        throw std::length_error("text too long to fold");
    // Folding makes a text at most three times as long (one UTF-8 byte can become three).
    std::string out(text.size() * 3 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucasemap_utf8FoldCase(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("case folding failed: ") + u_errorName(status));
    out.resize(static_cast<size_t>(length));
    return out;
}

namespace {

// An inspection's object pages, each with the day of its next test when that is a date.
void storeObjectPages(Database& db, int64_t id, const std::vector<ObjectPageRecord>& pages) {
    int32_t page = 0;
    for (const ObjectPageRecord& p : pages) {
        const auto next = readCalendarDate(p.nextTest);
        db.exec("INSERT INTO zarn_object_page (inspection_id, page_no, protocol_number,"
                " test_date, next_test, next_test_day) VALUES ($1, $2, $3, $4, $5, $6)",
                {Param::integer(id), Param::integer(++page), Param::text(p.protocolNumber),
                 Param::text(p.testDate), Param::text(p.nextTest),
                 next ? Param::integer(dayNumber(*next)) : Param::null()});
    }
}

// The searched text of an inspection: file name, heading, comments and each place name once
// (the same circuit names recur on every board, and the text of a large inspection stays small
// enough to scan quickly), case-folded.
std::string textKeyOf(const InspectionRecord& record) {
    std::set<std::string_view> places;
    for (const ResultRecord& r : record.results) {
        std::string_view rest = r.place;
        for (;;) {
            const size_t joint = rest.find(PlaceJoint);
            places.insert(rest.substr(0, joint));
            if (joint == std::string_view::npos)
                break;
            rest.remove_prefix(joint + PlaceJoint.size());
        }
    }
    std::string textKey = record.fileName;
    for (const std::string* t :
         {&record.operatorLines, &record.siteLines, &record.footerLines, &record.comments})
        textKey += '\n' + *t;
    for (std::string_view place : places) {
        textKey += '\n';
        textKey += place;
    }
    return foldCase(textKey);
}

// The code pages a structure file's texts may be in, the forms' own (Central European) first.
constexpr int CodePages[] = {1250, 1251, 1252};

// The code page an inspection of an earlier version was added with, which it did not keep: the
// one whose reading of the bytes gives the texts the adder stored. Texts in ASCII alone read
// alike in every code page and tell nothing; then the forms' code page is taken.
int addedCodePage(Database& db, int64_t id, const std::string& bytes) {
    const auto head = db.query("SELECT operator_lines, site_lines, footer_lines, comments"
                               " FROM zarn_inspection WHERE id = $1",
                               {Param::integer(id)});
    const auto places = db.query("SELECT place FROM zarn_result WHERE inspection_id = $1"
                                 " ORDER BY result_no",
                                 {Param::integer(id)});
    std::vector<std::string> stored;
    for (const Row& row : head)
        for (const auto& cell : row)
            stored.push_back(cell.value_or(""));
    for (const Row& row : places)
        stored.push_back(row.at(0).value_or(""));
    const bool ascii = std::all_of(stored.begin(), stored.end(), [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return (c & 0x80) == 0; });
    });
    if (ascii)
        return CodePages[0];
    const NamefTables namef;
    for (int codePage : CodePages) {
        const InspectionRecord r =
            readInspection(bytes, "", std::nullopt, namef, codePage, CircuitValues::Skip).record;
        std::vector<std::string> read = {r.operatorLines, r.siteLines, r.footerLines, r.comments};
        for (const ResultRecord& result : r.results)
            read.push_back(result.place);
        if (read == stored)
            return codePage;
    }
    return CodePages[0];
}

// A number as its shortest decimal text that reads back to the same double: numbers travel
// as text, so that both engines keep them exactly alike.
std::string exactText(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::optional<double> exactNumber(const std::optional<std::string>& cell) {
    if (!cell || cell->empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(cell->data(), cell->data() + cell->size(), value);
    // An add keeps finite numbers only: "inf" or "nan" is a row changed by other hands, and
    // no number to draw or fit.
    if (error != std::errc() || end != cell->data() + cell->size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Circuit values of the rows of zarn_circuit_value: inspection_id, board_number, board_name,
// circuit_number, circuit_name, column_name, shown, value_number, limit_sign, failed,
// limit_value. A column this version does not know is left out.
std::vector<CircuitValue> circuitRows(const std::vector<Row>& rows) {
    std::vector<CircuitValue> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        const auto column = trendColumnNamed(r[5].value_or(""));
        if (!column)
            continue;
        CircuitValue& v = out.emplace_back();
        v.inspection = r[0] ? std::stoll(*r[0]) : 0;
        v.boardNumber = r[1].value_or("");
        v.boardName = r[2].value_or("");
        v.circuitNumber = r[3].value_or("");
        v.circuitName = r[4].value_or("");
        v.column = *column;
        v.shown = r[6].value_or("");
        v.number = exactNumber(r[7]);
        v.limitSign = r[8] && !r[8]->empty() ? (*r[8])[0] : 0;
        v.failed = r[9] && *r[9] != "0";
        v.limit = exactNumber(r[10]);
    }
    return out;
}

constexpr std::string_view CircuitColumnNames[] = {
    "inspection_id", "value_no", "board_number", "board_name", "circuit_number", "circuit_name",
    "column_name",   "shown",    "value_number", "limit_sign", "failed",         "limit_value"};
constexpr size_t CircuitColumns = std::size(CircuitColumnNames);
// Circuit values stored at once, as for the results.
constexpr size_t CircuitsPerStatement = 300;

// An inspection's circuit values (CircuitHistory.h).
void storeCircuitValues(Database& db, int64_t id, const std::vector<CircuitValue>& values) {
    std::vector<std::string> numbers; // the parameters are views of these texts
    numbers.reserve(2 * std::min(values.size(), CircuitsPerStatement));
    std::vector<Param> params;
    params.reserve(CircuitsPerStatement * CircuitColumns);
    static const std::string signs[] = {"", ">", "<"};
    for (size_t first = 0; first < values.size(); first += CircuitsPerStatement) {
        const size_t count = std::min(CircuitsPerStatement, values.size() - first);
        params.clear();
        numbers.clear();
        for (size_t k = first; k < first + count; ++k) {
            const CircuitValue& v = values[k];
            numbers.push_back(v.number ? exactText(*v.number) : std::string());
            numbers.push_back(v.limit ? exactText(*v.limit) : std::string());
            const std::string& sign = signs[v.limitSign == '>' ? 1 : v.limitSign == '<' ? 2 : 0];
            params.insert(params.end(),
                          {Param::integer(id), Param::integer(static_cast<int64_t>(k + 1)),
                           Param::text(v.boardNumber), Param::text(v.boardName),
                           Param::text(v.circuitNumber), Param::text(v.circuitName),
                           Param::text(trendColumnName(v.column)), Param::text(v.shown),
                           v.number ? Param::text(numbers[numbers.size() - 2]) : Param::null(),
                           Param::text(sign), Param::integer(v.failed ? 1 : 0),
                           v.limit ? Param::text(numbers.back()) : Param::null()});
        }
        db.insertRows("zarn_circuit_value", CircuitColumnNames, params);
    }
}

// Brings every inspection that lacks what this version computes from the bytes up to it: the
// searched keys folded by Unicode's rules, and the object pages and circuit values read with
// the code page the inspection was added with. The schema's own steps leave such rows, and so
// may an add by an earlier program that raced an upgrade.
void repairRows(Database& db, const UpgradeContext& context) {
    const auto rows = db.query("SELECT id, code_page, site_key, operator_key, text_key FROM"
                               " zarn_inspection WHERE computed IS NULL OR computed < $1"
                               " ORDER BY id",
                               {Param::integer(Archive::SchemaVersion)});
    const NamefTables none;
    const NamefTables& namef = context.namef ? *context.namef : none;
    int64_t done = 0;
    for (const Row& row : rows) {
        const int64_t id = std::stoll(row[0].value_or("0"));
        const Param p[] = {Param::integer(id)};
        const std::string bytes =
            db.queryBytes("SELECT bytes FROM zarn_file WHERE inspection_id = $1", p)
                .value_or(std::string());
        const int codePage = row[1] ? std::stoi(*row[1]) : addedCodePage(db, id, bytes);
        // Folding a key that an earlier version lowered by ASCII's rules gives what folding
        // the text gives, so the keys alone are enough.
        const std::string siteKey = foldCase(row[2].value_or(""));
        const std::string operatorKey = foldCase(row[3].value_or(""));
        const std::string textKey = foldCase(row[4].value_or(""));
        const ComputedParts computed = readComputedParts(bytes, codePage, namef);
        db.exec("DELETE FROM zarn_object_page WHERE inspection_id = $1", {Param::integer(id)});
        storeObjectPages(db, id, computed.objectPages);
        db.exec("DELETE FROM zarn_circuit_value WHERE inspection_id = $1", {Param::integer(id)});
        storeCircuitValues(db, id, computed.circuits);
        db.exec("UPDATE zarn_inspection SET site_key = $1, operator_key = $2, text_key = $3,"
                " code_page = $4, computed = $5 WHERE id = $6",
                {Param::text(siteKey), Param::text(operatorKey), Param::text(textKey),
                 Param::integer(codePage), Param::integer(Archive::SchemaVersion),
                 Param::integer(id)});
        ++done;
        if (context.progress && !context.progress(done, static_cast<int64_t>(rows.size())))
            throw ArchiveCancelled();
    }
}

// Keeps earlier programs from adding to the archive once it is at a later version: their
// version check ran when they opened it, perhaps before the upgrade, and their add would lack
// what the later version computes. Every add of this version and later says what it computed;
// an add that says less is refused inside its own transaction.
void fenceEarlierAdders(Database& db) {
    constexpr std::string_view Refusal =
        "an earlier zarn cannot add to this archive: a later zarn brought it up to date; "
        "add with that one";
    if (db.engine() == Engine::Sqlite) {
        db.exec("CREATE TRIGGER zarn_inspection_fence BEFORE INSERT ON zarn_inspection"
                " WHEN NEW.computed IS NULL OR NEW.computed < (SELECT max(version) FROM"
                " zarn_schema) BEGIN SELECT RAISE(ABORT, '" +
                std::string(Refusal) + "'); END");
    } else {
        db.exec("CREATE FUNCTION zarn_inspection_fence() RETURNS trigger LANGUAGE plpgsql AS"
                " $fence$ BEGIN IF NEW.computed IS NULL OR NEW.computed < (SELECT max(version)"
                " FROM zarn_schema) THEN RAISE EXCEPTION '" +
                std::string(Refusal) + "'; END IF; RETURN NEW; END $fence$");
        db.exec("CREATE TRIGGER zarn_inspection_fence BEFORE INSERT ON zarn_inspection"
                " FOR EACH ROW EXECUTE PROCEDURE zarn_inspection_fence()");
    }
}

// Version 5: each inspection keeps the code page it was added with and the version of what was
// computed from its bytes; earlier adders are fenced out (the fence compares with the
// archive's version, so it holds for every later version too).
void fenceOut(Database& db, const UpgradeContext&) {
    fenceEarlierAdders(db);
}

// One step of the schema: statements, then code for what SQL alone cannot do.
struct Step {
    std::vector<std::string_view> statements;
    void (*code)(Database&, const UpgradeContext&) = nullptr;
};

// The schema, one step per version: step k brings version k - 1 to k. Statements name the
// engine's spellings of an auto-numbered key, of a bytes column and of a table kept in the order
// of its key as {serial}, {bytes} and {keyed}.
// The searched keys (site_key, operator_key, text_key) hold the texts case-folded (foldCase),
// so that both engines match them alike.
const std::vector<Step> Migrations = {
    {{
        "CREATE TABLE zarn_inspection ("
        " id {serial},"
        " content_hash TEXT NOT NULL UNIQUE,"
        " file_name TEXT NOT NULL,"
        " archived_at BIGINT NOT NULL,"
        " file_time BIGINT,"
        " taken_at BIGINT NOT NULL,"
        " family INTEGER NOT NULL,"
        " operator_lines TEXT NOT NULL,"
        " site_lines TEXT NOT NULL,"
        " footer_lines TEXT NOT NULL,"
        " comments TEXT NOT NULL,"
        " site_key TEXT NOT NULL,"
        " operator_key TEXT NOT NULL,"
        " text_key TEXT NOT NULL,"
        " size BIGINT NOT NULL,"
        " result_count BIGINT NOT NULL,"
        " failure_count BIGINT NOT NULL)",
        "CREATE INDEX zarn_inspection_taken ON zarn_inspection (taken_at)",
        "CREATE TABLE zarn_file ("
        " inspection_id BIGINT PRIMARY KEY REFERENCES zarn_inspection (id) ON DELETE CASCADE,"
        " bytes {bytes} NOT NULL)",
        "CREATE TABLE zarn_result ("
        " inspection_id BIGINT NOT NULL,"
        " result_no INTEGER NOT NULL,"
        " place TEXT NOT NULL,"
        " object_id INTEGER NOT NULL,"
        " block_id INTEGER NOT NULL,"
        " element_id INTEGER NOT NULL,"
        " function_code INTEGER NOT NULL,"
        " function_name TEXT NOT NULL,"
        " result_text TEXT NOT NULL,"
        " parameter_text TEXT NOT NULL,"
        " failed SMALLINT NOT NULL,"
        " PRIMARY KEY (inspection_id, result_no))",
        "CREATE INDEX zarn_result_failed ON zarn_result (inspection_id, result_no) WHERE failed = "
        "1",
    }},
    // Version 2: a failed result keeps its inspection's date, so that the failures since a day
    // are one ordered range of an index. Through the join, a server whose statistics do not
    // know the tables yet (just after many adds) read every failure of the archive.
    {{
        "ALTER TABLE zarn_result ADD COLUMN failed_at BIGINT",
        "UPDATE zarn_result SET failed_at = (SELECT taken_at FROM zarn_inspection"
        " WHERE zarn_inspection.id = zarn_result.inspection_id) WHERE failed = 1",
        "DROP INDEX zarn_result_failed",
        "CREATE INDEX zarn_result_failed_at ON zarn_result (failed_at DESC, inspection_id DESC,"
        " result_no) WHERE failed_at IS NOT NULL",
    }},
    // Version 3: keys folded with Unicode's rules, not only ASCII's (done by version 5's
    // computeAgain for every row).
    {},
    // Version 4: the protocol's object pages (protocol number, test date, next test), and the
    // latest inspection of a site found through an index, for the sites due for a test.
    {{
        "CREATE TABLE zarn_object_page ("
        " inspection_id BIGINT NOT NULL,"
        " page_no INTEGER NOT NULL,"
        " protocol_number TEXT NOT NULL,"
        " test_date TEXT NOT NULL,"
        " next_test TEXT NOT NULL,"
        " next_test_day INTEGER,"
        " PRIMARY KEY (inspection_id, page_no))",
        "CREATE INDEX zarn_inspection_site ON zarn_inspection (site_key, taken_at, id)",
    }},
    // Version 5.
    {{
         "ALTER TABLE zarn_inspection ADD COLUMN code_page INTEGER",
         "ALTER TABLE zarn_inspection ADD COLUMN computed INTEGER",
     },
     fenceOut},
    // Version 6: the values of each inspection's circuits, one row per place and measured
    // column, for a circuit's history; numbers as exact decimal texts (exactText). Every
    // inspection is computed again from its bytes (repairRows), which also fills what versions
    // 3 to 5 ask for.
    {{
         "CREATE TABLE zarn_circuit_value ("
         " inspection_id BIGINT NOT NULL,"
         " value_no INTEGER NOT NULL,"
         " board_number TEXT NOT NULL,"
         " board_name TEXT NOT NULL,"
         " circuit_number TEXT NOT NULL,"
         " circuit_name TEXT NOT NULL,"
         " column_name TEXT NOT NULL,"
         " shown TEXT NOT NULL,"
         " value_number TEXT,"
         " limit_sign TEXT NOT NULL,"
         " failed SMALLINT NOT NULL,"
         " limit_value TEXT,"
         " PRIMARY KEY (inspection_id, value_no))",
     },
     repairRows},
    // Version 7: an insulation limit follows the test voltage (0.5 MΩ at up to 250 V), as the
    // checks judge it; every inspection's values are computed again from its bytes.
    {{}, repairRows},
    // Version 8: the circuit values kept in the order of their key alone ({keyed}): on SQLite
    // a row goes into one B-tree, not into the table and into its key's index. A table cannot
    // change that in place: its rows move to a new one. What an inspection computed from its
    // bytes is what version 7 computed.
    {{
        "CREATE TABLE zarn_circuit_value_keyed ("
        " inspection_id BIGINT NOT NULL,"
        " value_no INTEGER NOT NULL,"
        " board_number TEXT NOT NULL,"
        " board_name TEXT NOT NULL,"
        " circuit_number TEXT NOT NULL,"
        " circuit_name TEXT NOT NULL,"
        " column_name TEXT NOT NULL,"
        " shown TEXT NOT NULL,"
        " value_number TEXT,"
        " limit_sign TEXT NOT NULL,"
        " failed SMALLINT NOT NULL,"
        " limit_value TEXT,"
        " CONSTRAINT zarn_circuit_value_key PRIMARY KEY (inspection_id, value_no)){keyed}",
        "INSERT INTO zarn_circuit_value_keyed (inspection_id, value_no, board_number, board_name,"
        " circuit_number, circuit_name, column_name, shown, value_number, limit_sign, failed,"
        " limit_value) SELECT inspection_id, value_no, board_number, board_name, circuit_number,"
        " circuit_name, column_name, shown, value_number, limit_sign, failed, limit_value"
        " FROM zarn_circuit_value",
        "DROP TABLE zarn_circuit_value",
        "ALTER TABLE zarn_circuit_value_keyed RENAME TO zarn_circuit_value",
        "UPDATE zarn_inspection SET computed = 8 WHERE computed = 7",
    }},
};

constexpr std::string_view SummaryColumns =
    "id, content_hash, file_name, archived_at, file_time, taken_at, family, operator_lines,"
    " site_lines, size, result_count, failure_count";
constexpr size_t SummaryColumnCount = 12;

// Result rows stored at once: few round trips, far below both engines' parameter limits, and
// progress a few hundred times for the largest inspection.
constexpr size_t ResultsPerStatement = 400;
constexpr size_t ResultColumns = 12;

std::string withSpellings(std::string_view sql, const Database& db) {
    std::string out(sql);
    for (const auto& [token, value] :
         {std::pair<std::string_view, std::string_view>{"{serial}", db.serialKey()},
          {"{bytes}", db.bytesType()},
          {"{keyed}", db.keyedTable()}}) {
        for (size_t at; (at = out.find(token)) != std::string::npos;)
            out.replace(at, token.size(), value);
    }
    return out;
}

// A LIKE pattern that finds `text` anywhere, its own "%", "_" and "\" taken literally. A text
// that cannot be searched for is refused alike on both engines.
std::string containsPattern(std::string_view text) {
    if (const std::string problem = searchTextProblem(text); !problem.empty())
        throw ArchiveError(problem);
    std::string out = "%";
    for (char c : foldCase(text)) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

int64_t number(const std::optional<std::string>& cell) {
    if (!cell || cell->empty())
        return 0;
    try {
        return std::stoll(*cell);
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<int64_t> optionalNumber(const std::optional<std::string>& cell) {
    if (!cell)
        return std::nullopt;
    return number(cell);
}

const std::string& text(const std::optional<std::string>& cell) {
    static const std::string empty;
    return cell ? *cell : empty;
}

InspectionSummary summaryOf(const Row& row) {
    InspectionSummary s;
    s.id = number(row[0]);
    s.hash = text(row[1]);
    s.fileName = text(row[2]);
    s.archivedAt = number(row[3]);
    s.fileTime = optionalNumber(row[4]);
    s.takenAt = number(row[5]);
    s.family = static_cast<int32_t>(number(row[6]));
    s.operatorLines = text(row[7]);
    s.siteLines = text(row[8]);
    s.size = number(row[9]);
    s.results = number(row[10]);
    s.failures = number(row[11]);
    return s;
}

std::vector<InspectionSummary> summaries(const std::vector<Row>& rows) {
    std::vector<InspectionSummary> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        out.push_back(summaryOf(row));
    return out;
}

constexpr std::string_view ResultColumnNames[] = {
    "inspection_id", "result_no",     "place",       "object_id",      "block_id", "element_id",
    "function_code", "function_name", "result_text", "parameter_text", "failed",   "failed_at"};
static_assert(std::size(ResultColumnNames) == ResultColumns);

// Runs `work` inside a transaction: an error rolls it back and comes out as an ArchiveError.
template <typename Work>
auto inTransaction(Database& db, bool write, Work&& work) {
    try {
        db.begin(write);
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.commit();
        } else {
            auto result = work();
            db.commit();
            return result;
        }
    } catch (const DbError& e) {
        db.rollback();
        throw ArchiveError(e.what());
    } catch (...) {
        db.rollback();
        throw;
    }
}

// An ArchiveError for any engine error of a single statement.
template <typename Work>
auto translated(Work&& work) {
    try {
        return work();
    } catch (const DbError& e) {
        throw ArchiveError(e.what());
    }
}

} // namespace

Archive::Archive(Location location, std::unique_ptr<Database> db, UpgradeContext upgrade)
    : location_(std::move(location)), db_(std::move(db)), upgrade_(std::move(upgrade)) {}

Archive::~Archive() = default;

namespace {

// Whether the file is in SQLite's WAL mode, by its header's read and write versions: opening
// such a file, even for reading, makes -wal and -shm files beside it, and they stay.
bool inWalMode(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header))
        return false;
    return std::string_view(header, 16) == std::string_view("SQLite format 3\0", 16) &&
           (header[18] == 2 || header[19] == 2);
}

// Refuses a file that is no zarn archive, saying that it is left as it was.
[[noreturn]] void refuseForeign(const Location& location, bool otherTables,
                                Archive::Access access) {
    if (otherTables && access == Archive::Access::Write)
        throw ArchiveError("the archive " + location.shown() +
                           " is an SQLite database of another program, not a zarn archive; "
                           "it is left as it is");
    throw ArchiveError("the archive " + location.shown() +
                       " is not a zarn archive; it is left as it is");
}

// Makes the missing folders of `folder` one by one, each for the user alone (0700), as the XDG
// rules ask of data folders made on the way.
void makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            throw ArchiveError("cannot make the folder " + made.string() + ": " +
                               std::strerror(errno));
    }
}

} // namespace

std::unique_ptr<Archive> Archive::open(const Location& location, int busyMs, Access access,
                                       const UpgradeContext& upgrade) {
    if (!location.refusal.empty())
        throw ArchiveError(location.refusal);
    if (location.kind == Location::Kind::Sqlite) {
        if (location.target.empty())
            throw ArchiveError("the archive names no file");
        // A mistyped scheme would otherwise become a folder "scheme:" with a file in it.
        if (location.target.find("://") != std::string::npos)
            throw ArchiveError("the archive " + location.shown() +
                               " is neither a file nor a postgresql:// URL");
        std::error_code ec;
        const auto type = std::filesystem::status(location.target, ec).type();
        if (type == std::filesystem::file_type::directory)
            throw ArchiveError(
                "the archive " + location.shown() +
                " is a folder, not a file: name a file in it, such as " +
                (std::filesystem::path(location.shown()) / "archive.sqlite").string());
        // A FIFO would hold the reading of its header until something writes into it, and a
        // device or a socket is no database either.
        if (type != std::filesystem::file_type::regular &&
            type != std::filesystem::file_type::not_found && !ec)
            throw ArchiveError("the archive " + location.shown() +
                               " is not a regular file (a pipe, a device or a socket); it is "
                               "left as it is");
    }
    std::unique_ptr<Database> db;
    try {
        if (location.kind == Location::Kind::Postgres) {
            db = openPostgres(location.target, location.shown(), busyMs, access == Access::Read);
        } else {
            SqliteOpen how = access == Access::Read ? SqliteOpen::Read : SqliteOpen::Write;
            std::error_code ec;
            if (!std::filesystem::exists(location.target, ec)) {
                if (access == Access::Read)
                    throw ArchiveError("no archive exists at " + location.shown());
                const std::filesystem::path folder =
                    std::filesystem::path(location.target).parent_path();
                if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
                    // Only the default file's folder is made: a folder the user named
                    // that is missing is more likely a typing error.
                    if (location.target != defaultArchiveFile())
                        throw ArchiveError("the folder of the archive " + location.shown() +
                                           " does not exist");
                    makePrivateFolders(folder);
                }
                how = SqliteOpen::Create;
            } else if (inWalMode(location.target)) {
                // Another program's database, most likely: what it is, is found out without a
                // side file, which would lock its owner out in a shared folder.
                const auto probe = openSqlite(location.target, busyMs, SqliteOpen::Probe);
                const Row tables = probe
                                       ->query("SELECT count(*), count(CASE WHEN name ="
                                               " 'zarn_schema' THEN 1 END) FROM sqlite_master")
                                       .at(0);
                if (number(tables.at(1)) == 0 &&
                    (number(tables.at(0)) > 0 || access == Access::Read))
                    refuseForeign(location, number(tables.at(0)) > 0, access);
            }
            db = openSqlite(location.target, busyMs, how);
        }
    } catch (const DbError& e) {
        throw ArchiveError(e.what());
    }
    std::unique_ptr<Archive> archive(new Archive(location, std::move(db), upgrade));
    archive->migrate(access);
    return archive;
}

int Archive::schemaVersion() {
    return translated([&] {
        return static_cast<int>(
            number(db_->query("SELECT max(version) FROM zarn_schema", {}).at(0).at(0)));
    });
}

bool Archive::hasTable(std::string_view name) {
    return translated([&] {
        const std::string_view sql =
            db_->engine() == Engine::Sqlite
                ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = $1"
                : "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"
                  " AND tablename = $1";
        return number(db_->query(sql, {Param::text(name)}).at(0).at(0)) > 0;
    });
}

void Archive::migrate(Access access) {
    if (!hasTable("zarn_schema")) {
        if (access == Access::Read)
            refuseForeign(location_, false, access);
        // An SQLite file of another program: its tables are not ours to add to. A server's
        // database may well hold other schemas' tables.
        if (db_->engine() == Engine::Sqlite &&
            number(translated([&] {
                return db_->query("SELECT count(*) FROM sqlite_master", {}).at(0).at(0);
            })) > 0)
            refuseForeign(location_, true, access);
        try {
            db_->exec("CREATE TABLE IF NOT EXISTS zarn_schema (version INTEGER NOT NULL)", {});
        } catch (const DbError& e) {
            // Another program made it at the same moment: PostgreSQL says so as a unique key
            // of its catalogue or as a type that exists already, whichever it meets first.
            if (e.kind() != DbError::Kind::UniqueViolation && !hasTable("zarn_schema"))
                throw ArchiveError(e.what());
        }
    }
    const int found = schemaVersion();
    if (found > SchemaVersion)
        throw ArchiveError("the archive " + location_.shown() + " has schema version " +
                           std::to_string(found) + ", newer than this program's " +
                           std::to_string(SchemaVersion) + "; use a newer zarn");
    if (found == SchemaVersion)
        return;
    if (access == Access::Read) {
        const std::string older = "the archive " + location_.shown() + " has schema version " +
                                  std::to_string(found) + ", older than this program's " +
                                  std::to_string(SchemaVersion);
        const std::string why = whyNotWritable();
        if (!why.empty())
            throw ArchiveError(older + ", and " + why +
                               ", so it cannot be brought up to date here (its owner can do that "
                               "with zarnctl archive upgrade, or by adding to it)");
        throw ArchiveError(older + "; adding to it brings it up to date (zarnctl archive upgrade "
                                   "does only that)");
    }
    try {
        upgrade();
    } catch (const ArchiveCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // Typically a read-only file: say what was being done, not only what the engine says.
        throw ArchiveError("the archive " + location_.shown() + " has schema version " +
                           std::to_string(found) + " and could not be brought up to version " +
                           std::to_string(SchemaVersion) + ": " + e.what());
    }
}

std::string Archive::whyNotWritable() {
    if (db_->engine() == Engine::Sqlite) {
        // The journal goes beside the file, so its folder must take new files too.
        const std::filesystem::path file(location_.target);
        const std::filesystem::path folder =
            file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 ||
            ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return "this user cannot write the file or its folder";
        return {};
    }
    // An upgrade changes the tables, which their owner alone may do.
    const auto owner = translated([&] {
        return db_->query("SELECT pg_has_role(tableowner, 'USAGE'), tableowner FROM pg_tables"
                          " WHERE schemaname = current_schema() AND tablename = $1",
                          {Param::text("zarn_inspection")});
    });
    if (!owner.empty() && owner[0][0] && (*owner[0][0] == "f" || *owner[0][0] == "false"))
        return "this user may not change its tables (their owner is " +
               owner[0][1].value_or("another user") + ")";
    return {};
}

int64_t Archive::repair() {
    return inTransaction(*db_, true, [&] {
        if (db_->engine() == Engine::Postgres)
            db_->exec("LOCK TABLE zarn_schema IN EXCLUSIVE MODE", {});
        const int64_t lacking =
            number(db_->query("SELECT count(*) FROM zarn_inspection WHERE computed IS NULL OR"
                              " computed < $1",
                              {Param::integer(SchemaVersion)})
                       .at(0)
                       .at(0));
        if (lacking > 0)
            repairRows(*db_, upgrade_);
        return lacking;
    });
}

void Archive::upgrade() {
    inTransaction(*db_, true, [&] {
        // Two programs opening a new server archive at once: the second waits here and then
        // finds the work done.
        if (db_->engine() == Engine::Postgres)
            db_->exec("LOCK TABLE zarn_schema IN EXCLUSIVE MODE", {});
        int version = static_cast<int>(
            number(db_->query("SELECT max(version) FROM zarn_schema", {}).at(0).at(0)));
        for (; version < SchemaVersion; ++version) {
            const Step& step = Migrations[static_cast<size_t>(version)];
            for (std::string_view statement : step.statements)
                db_->exec(withSpellings(statement, *db_), {});
            if (step.code)
                step.code(*db_, upgrade_);
            db_->exec("DELETE FROM zarn_schema", {});
            db_->exec("INSERT INTO zarn_schema (version) VALUES ($1)",
                      {Param::integer(version + 1)});
        }
    });
}

std::optional<int64_t> Archive::findHash(const std::string& hash) {
    return translated([&]() -> std::optional<int64_t> {
        const auto rows = db_->query("SELECT id FROM zarn_inspection WHERE content_hash = $1",
                                     {Param::text(hash)});
        if (rows.empty())
            return std::nullopt;
        return number(rows[0][0]);
    });
}

AddOutcome Archive::add(const InspectionRecord& record, const AddProgress& progress) {
    const std::string hash = sha256Hex(record.bytes);
    if (const auto id = findHash(hash))
        return {*id, false};

    const int64_t archivedAt = record.archivedAt.value_or(static_cast<int64_t>(std::time(nullptr)));
    const int64_t takenAt = record.fileTime.value_or(archivedAt);
    int64_t failures = 0;
    for (const ResultRecord& r : record.results)
        failures += r.failed ? 1 : 0;
    const std::string textKey = textKeyOf(record);
    const std::string siteKey = siteKeyOf(record.siteLines);
    const std::string operatorKey = foldCase(record.operatorLines);

    AddOutcome outcome;
    try {
        outcome = inTransaction(*db_, true, [&]() -> AddOutcome {
            const auto inserted = db_->query(
                "INSERT INTO zarn_inspection (content_hash, file_name, archived_at, file_time,"
                " taken_at, family, operator_lines, site_lines, footer_lines, comments, site_key,"
                " operator_key, text_key, size, result_count, failure_count, code_page, computed)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16,"
                " $17, $18) ON CONFLICT (content_hash) DO NOTHING RETURNING id",
                {Param::text(hash), Param::text(record.fileName), Param::integer(archivedAt),
                 Param::optional(record.fileTime), Param::integer(takenAt),
                 Param::integer(record.family), Param::text(record.operatorLines),
                 Param::text(record.siteLines), Param::text(record.footerLines),
                 Param::text(record.comments), Param::text(siteKey), Param::text(operatorKey),
                 Param::text(textKey), Param::integer(static_cast<int64_t>(record.bytes.size())),
                 Param::integer(static_cast<int64_t>(record.results.size())),
                 Param::integer(failures),
                 record.codePage ? Param::integer(record.codePage) : Param::null(),
                 Param::integer(SchemaVersion)});
            if (inserted.empty())
                return {0, false}; // another program added the same bytes meanwhile
            const int64_t id = number(inserted[0][0]);
            db_->exec("INSERT INTO zarn_file (inspection_id, bytes) VALUES ($1, $2)",
                      {Param::integer(id), Param::bytes(record.bytes)});

            const int64_t results = static_cast<int64_t>(record.results.size());
            const int64_t total = results + 1; // the circuit values are the last step
            std::vector<Param> params;
            params.reserve(ResultsPerStatement * ResultColumns);
            for (size_t first = 0; first < record.results.size(); first += ResultsPerStatement) {
                const size_t count = std::min(ResultsPerStatement, record.results.size() - first);
                params.clear();
                for (size_t k = first; k < first + count; ++k) {
                    const ResultRecord& r = record.results[k];
                    params.insert(params.end(),
                                  {Param::integer(id), Param::integer(static_cast<int64_t>(k + 1)),
                                   Param::text(r.place), Param::integer(r.object),
                                   Param::integer(r.block), Param::integer(r.element),
                                   Param::integer(r.functionCode), Param::text(r.function),
                                   Param::text(r.result), Param::text(r.parameters),
                                   Param::integer(r.failed ? 1 : 0),
                                   r.failed ? Param::integer(takenAt) : Param::null()});
                }
                db_->insertRows("zarn_result", ResultColumnNames, params);
                if (progress && !progress(static_cast<int64_t>(first + count), total))
                    throw ArchiveCancelled();
            }
            storeObjectPages(*db_, id, record.objectPages);
            const std::vector<CircuitValue>* circuits = &record.circuits;
            if (record.pendingCircuits) {
                // They may still be computed: Cancel is looked at while they are awaited.
                PendingCircuits& pending = *record.pendingCircuits;
                while (pending.values.wait_for(std::chrono::milliseconds(50)) !=
                       std::future_status::ready)
                    if (progress && !progress(results, total)) {
                        pending.stop.request_stop();
                        throw ArchiveCancelled();
                    }
                circuits = &pending.values.get();
            }
            if (progress && !progress(total, total))
                throw ArchiveCancelled();
            storeCircuitValues(*db_, id, *circuits);
            return {id, true};
        });
    } catch (const ArchiveCancelled&) {
        throw;
    } catch (const ArchiveError&) {
        // The unique key can still collide where the engine reports it as an error; any other
        // failure keeps its own message.
        std::optional<int64_t> id;
        try {
            id = findHash(hash);
        } catch (const ArchiveError&) {
        }
        if (id)
            return {*id, false};
        throw;
    }
    if (outcome.id == 0) // another program added the same bytes meanwhile
        outcome.id = findHash(hash).value_or(0);
    return outcome;
}

namespace {

// The conditions of a filter, on the columns of zarn_inspection behind `alias`: " AND ..." for
// each condition given, with its parameters after those already in `params`.
class FilterConditions {
public:
    FilterConditions(const ListFilter& filter, std::string_view alias, std::vector<Param>& params)
        : params_(params) {
        patterns_.reserve(3); // the parameters are views of the patterns
        for (const auto& [value, column] : {std::pair{&filter.site, "site_key"},
                                            {&filter.operatorText, "operator_key"},
                                            {&filter.text, "text_key"}}) {
            if (!*value)
                continue;
            patterns_.push_back(containsPattern(**value));
            add(alias, column, " LIKE ", Param::text(patterns_.back()));
        }
        if (filter.since)
            add(alias, "taken_at", " >= ", Param::integer(*filter.since));
        if (filter.until)
            add(alias, "taken_at", " < ", Param::integer(*filter.until));
    }
    FilterConditions(const FilterConditions&) = delete;
    FilterConditions& operator=(const FilterConditions&) = delete;
    const std::string& sql() const { return sql_; }

private:
    void add(std::string_view alias, std::string_view column, std::string_view op, Param p) {
        sql_ += " AND ";
        sql_ += alias;
        sql_ += column;
        sql_ += op;
        sql_ += '$' + std::to_string(params_.size() + 1);
        if (op == " LIKE ")
            sql_ += " ESCAPE '\\'";
        params_.push_back(p);
    }

    std::vector<Param>& params_;
    std::vector<std::string> patterns_;
    std::string sql_;
};

// The summary columns of zarn_inspection behind `alias`.
std::string summaryColumns(std::string_view alias) {
    std::string out;
    std::string_view rest = SummaryColumns;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        while (name.starts_with(' '))
            name.remove_prefix(1);
        out += out.empty() ? "" : ", ";
        out += alias;
        out += name;
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return out;
}

} // namespace

std::vector<InspectionSummary> Archive::list(const ListFilter& filter) {
    std::vector<Param> params;
    const FilterConditions conditions(filter, "", params);
    const std::string sql = "SELECT " + std::string(SummaryColumns) +
                            " FROM zarn_inspection WHERE 1 = 1" + conditions.sql() +
                            " ORDER BY taken_at DESC, id DESC";
    return translated([&] { return summaries(db_->query(sql, params)); });
}

DueList Archive::due(const CalendarDate& before, const ListFilter& filter) {
    std::vector<Param> params = {Param::integer(dayNumber(before))};
    const FilterConditions conditions(filter, "i.", params);
    // Each site's latest inspection: none of the same site is newer. Inspections without test
    // site lines are each their own site.
    const std::string sql =
        "SELECT " + summaryColumns("i.") +
        ", p.page_no, p.protocol_number, p.test_date, p.next_test, p.next_test_day"
        " FROM zarn_inspection i LEFT JOIN zarn_object_page p ON p.inspection_id = i.id"
        " WHERE NOT EXISTS (SELECT 1 FROM zarn_inspection n WHERE i.site_key <> ''"
        " AND n.site_key = i.site_key AND (n.taken_at > i.taken_at"
        " OR (n.taken_at = i.taken_at AND n.id > i.id)))"
        " AND (p.page_no IS NULL OR p.next_test_day IS NULL OR p.next_test_day < $1)" +
        conditions.sql() + " ORDER BY i.taken_at DESC, i.id DESC, p.page_no";
    const auto rows = translated([&] { return db_->query(sql, params); });
    constexpr size_t Page = SummaryColumnCount; // the page's columns follow the summary's
    DueList out;
    for (const Row& r : rows) {
        if (!r[Page]) {
            ++out.withoutObjectPage;
            continue;
        }
        DueRow row;
        row.inspection = summaryOf(r);
        row.page = static_cast<int32_t>(number(r[Page]));
        row.texts = {text(r[Page + 1]), text(r[Page + 2]), text(r[Page + 3])};
        if (r[Page + 4]) {
            row.nextTest = dateOfDay(number(r[Page + 4]));
            out.due.push_back(std::move(row));
        } else {
            out.unreadable.push_back(std::move(row));
        }
    }
    std::stable_sort(out.due.begin(), out.due.end(),
                     [](const DueRow& a, const DueRow& b) { return a.nextTest < b.nextTest; });
    return out;
}

std::optional<InspectionSummary> Archive::summary(int64_t id) {
    const auto rows = translated([&] {
        return db_->query("SELECT " + std::string(SummaryColumns) +
                              " FROM zarn_inspection WHERE id = $1",
                          {Param::integer(id)});
    });
    if (rows.empty())
        return std::nullopt;
    return summaryOf(rows[0]);
}

std::optional<std::string> Archive::bytes(int64_t id) {
    return translated([&] {
        const Param p[] = {Param::integer(id)};
        return db_->queryBytes("SELECT bytes FROM zarn_file WHERE inspection_id = $1", p);
    });
}

std::optional<InspectionRecord> Archive::load(int64_t id) {
    return inTransaction(*db_, false, [&]() -> std::optional<InspectionRecord> {
        const auto head = db_->query(
            "SELECT file_name, archived_at, file_time, family, operator_lines, site_lines,"
            " footer_lines, comments, code_page FROM zarn_inspection WHERE id = $1",
            {Param::integer(id)});
        if (head.empty())
            return std::nullopt;
        InspectionRecord rec;
        const Row& h = head[0];
        rec.fileName = text(h[0]);
        rec.archivedAt = number(h[1]);
        rec.fileTime = optionalNumber(h[2]);
        rec.family = static_cast<int32_t>(number(h[3]));
        rec.operatorLines = text(h[4]);
        rec.siteLines = text(h[5]);
        rec.footerLines = text(h[6]);
        rec.comments = text(h[7]);
        rec.codePage = static_cast<int>(number(h[8]));
        const Param p[] = {Param::integer(id)};
        rec.bytes = db_->queryBytes("SELECT bytes FROM zarn_file WHERE inspection_id = $1", p)
                        .value_or(std::string());
        const auto rows = db_->query(
            "SELECT place, object_id, block_id, element_id, function_code, function_name,"
            " result_text, parameter_text, failed FROM zarn_result WHERE inspection_id = $1"
            " ORDER BY result_no",
            {Param::integer(id)});
        rec.results.reserve(rows.size());
        for (const Row& r : rows) {
            ResultRecord res;
            res.place = text(r[0]);
            res.object = static_cast<int32_t>(number(r[1]));
            res.block = static_cast<int32_t>(number(r[2]));
            res.element = static_cast<int32_t>(number(r[3]));
            res.functionCode = static_cast<int32_t>(number(r[4]));
            res.function = text(r[5]);
            res.result = text(r[6]);
            res.parameters = text(r[7]);
            res.failed = number(r[8]) != 0;
            rec.results.push_back(std::move(res));
        }
        for (const Row& p : db_->query("SELECT protocol_number, test_date, next_test FROM"
                                       " zarn_object_page WHERE inspection_id = $1"
                                       " ORDER BY page_no",
                                       {Param::integer(id)}))
            rec.objectPages.push_back({text(p[0]), text(p[1]), text(p[2])});
        rec.circuits = circuitRows(
            db_->query("SELECT inspection_id, board_number, board_name, circuit_number,"
                       " circuit_name, column_name, shown, value_number, limit_sign, failed,"
                       " limit_value FROM zarn_circuit_value WHERE inspection_id = $1"
                       " ORDER BY value_no",
                       {Param::integer(id)}));
        return rec;
    });
}

std::vector<InspectionSummary> Archive::history(const std::string& siteText) {
    const std::string pattern = containsPattern(siteText);
    return translated([&] {
        return summaries(db_->query("SELECT " + std::string(SummaryColumns) +
                                        " FROM zarn_inspection WHERE site_key LIKE $1 ESCAPE '\\'"
                                        " ORDER BY taken_at, id",
                                    {Param::text(pattern)}));
    });
}

std::vector<SiteName> Archive::sites(const std::string& siteText) {
    const std::string pattern = containsPattern(siteText);
    // Each site's lines as its latest inspection writes them.
    const auto rows = translated([&] {
        return db_->query("SELECT i.site_key, i.site_lines FROM zarn_inspection i"
                          " WHERE i.site_key LIKE $1 ESCAPE '\\' AND i.site_key <> ''"
                          " AND NOT EXISTS (SELECT 1 FROM zarn_inspection n"
                          " WHERE n.site_key = i.site_key AND (n.taken_at > i.taken_at"
                          " OR (n.taken_at = i.taken_at AND n.id > i.id)))"
                          " ORDER BY i.site_key",
                          {Param::text(pattern)});
    });
    std::vector<SiteName> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back({text(r[0]), text(r[1])});
    return out;
}

namespace {

// The day of an inspection taken at `taken` (its file's time, else when it was archived): its
// UTC day, the same on every computer.
CalendarDate takenDay(int64_t taken) {
    return dateOfDay(taken / 86400 - (taken % 86400 < 0 ? 1 : 0));
}

} // namespace

HistoryTable Archive::circuitHistory(const std::string& siteKey) {
    const SiteValues site = circuitValues(siteKey);
    HistoryTable table = buildHistoryTable(site.inspections, site.values);
    table.site = site.siteLines;
    return table;
}

HistoryTable Archive::circuitHistoryWith(const InspectionRecord& record, const CalendarDate& day) {
    SiteValues site;
    if (!record.siteLines.empty())
        site = circuitValues(siteKeyOf(record.siteLines));
    if (!findHash(sha256Hex(record.bytes))) {
        HistoryInspection own;
        // Without a test date, dated as an add would date it: by its file's time.
        own.date = record.fileTime ? takenDay(*record.fileTime) : day;
        own.fileName = record.fileName;
        for (const ObjectPageRecord& p : record.objectPages)
            if (const auto date = readCalendarDate(p.testDate)) {
                own.date = *date;
                break;
            }
        for (const ObjectPageRecord& p : record.objectPages)
            if ((own.nextTest = readCalendarDate(p.nextTest)))
                break;
        // Archived ids count from 1: 0 is the record's own.
        for (CircuitValue v : record.circuits) {
            v.inspection = 0;
            v.site = record.siteLines;
            v.date = own.date;
            v.nextTest = own.nextTest;
            site.values.push_back(std::move(v));
        }
        site.inspections.push_back(std::move(own));
        site.siteLines = record.siteLines;
    }
    HistoryTable table = buildHistoryTable(site.inspections, site.values);
    table.site = site.siteLines;
    return table;
}

SiteValues Archive::circuitValues(const std::string& siteKey) {
    return inTransaction(*db_, false, [&] {
        const Param key[] = {Param::text(siteKey)};
        std::vector<HistoryInspection> inspections;
        std::map<int64_t, size_t> at;
        std::vector<std::string> lines; // each inspection's site lines
        for (const Row& r : db_->query("SELECT id, file_name, taken_at, site_lines FROM"
                                       " zarn_inspection WHERE site_key = $1"
                                       " ORDER BY taken_at, id",
                                       key)) {
            lines.push_back(text(r[3]));
            HistoryInspection h;
            h.id = number(r[0]);
            h.fileName = text(r[1]);
            h.date = takenDay(number(r[2]));
            at.emplace(h.id, inspections.size());
            inspections.push_back(std::move(h));
        }
        // The protocol's test date and next test: the first object page that gives each.
        std::set<int64_t> dated;
        for (const Row& r : db_->query("SELECT p.inspection_id, p.test_date, p.next_test_day"
                                       " FROM zarn_object_page p JOIN zarn_inspection i"
                                       " ON i.id = p.inspection_id WHERE i.site_key = $1"
                                       " ORDER BY p.inspection_id, p.page_no",
                                       key)) {
            auto it = at.find(number(r[0]));
            if (it == at.end())
                continue;
            HistoryInspection& h = inspections[it->second];
            if (const auto date = readCalendarDate(text(r[1])); date && dated.insert(h.id).second)
                h.date = *date;
            if (r[2] && !h.nextTest)
                h.nextTest = dateOfDay(number(r[2]));
        }
        std::vector<CircuitValue> values = circuitRows(db_->query(
            "SELECT v.inspection_id, v.board_number, v.board_name, v.circuit_number,"
            " v.circuit_name, v.column_name, v.shown, v.value_number, v.limit_sign, v.failed,"
            " v.limit_value FROM zarn_circuit_value v JOIN zarn_inspection i"
            " ON i.id = v.inspection_id WHERE i.site_key = $1 ORDER BY v.inspection_id,"
            " v.value_no",
            key));
        std::erase_if(values, [&](const CircuitValue& v) { return !at.count(v.inspection); });
        for (CircuitValue& v : values) {
            const size_t i = at.at(v.inspection);
            const HistoryInspection& h = inspections[i];
            v.site = lines[i];
            v.date = h.date;
            v.nextTest = h.nextTest;
        }
        std::string site = lines.empty() ? std::string() : std::move(lines.back());
        return SiteValues{std::move(site), std::move(inspections), std::move(values)};
    });
}

std::vector<FailureRow> Archive::failures(std::optional<int64_t> since) {
    // The failures are read in the order of their index (failed_at is the inspection's
    // taken_at), and each inspection's row found by its key.
    std::string sql =
        "SELECT i.id, i.taken_at, i.site_lines, i.file_name, r.place, r.function_name,"
        " r.result_text, r.parameter_text FROM zarn_result r JOIN zarn_inspection i"
        " ON i.id = r.inspection_id WHERE r.failed_at IS NOT NULL";
    std::vector<Param> params;
    if (since) {
        sql += " AND r.failed_at >= $1";
        params.push_back(Param::integer(*since));
    }
    sql += " ORDER BY r.failed_at DESC, r.inspection_id DESC, r.result_no";
    const auto rows = translated([&] { return db_->query(sql, params); });
    std::vector<FailureRow> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back({number(r[0]), number(r[1]), text(r[2]), text(r[3]), text(r[4]), text(r[5]),
                       text(r[6]), text(r[7])});
    return out;
}

SyncOutcome Archive::syncFrom(Archive& from, const SyncProgress& progress) {
    const auto sourceRows = translated([&] {
        return from.db_->query("SELECT id, content_hash FROM zarn_inspection ORDER BY id", {});
    });
    const auto targetRows =
        translated([&] { return db_->query("SELECT content_hash FROM zarn_inspection", {}); });
    std::set<std::string> present;
    for (const Row& r : targetRows)
        present.insert(text(r[0]));
    SyncOutcome out;
    const int64_t total = static_cast<int64_t>(sourceRows.size());
    int64_t done = 0;
    for (const Row& r : sourceRows) {
        if (present.count(text(r[1]))) {
            ++out.present;
        } else if (auto record = from.load(number(r[0]))) {
            if (add(*record).added)
                ++out.copied;
            else
                ++out.present;
        }
        ++done;
        if (progress && !progress(done, total))
            throw ArchiveCancelled();
    }
    return out;
}

std::string siteKeyOf(std::string_view siteLines) {
    return foldCase(siteLines);
}

std::string searchTextProblem(std::string_view text) {
    if (text.size() > MaxSearchBytes)
        return "a search text may be at most " + std::to_string(MaxSearchBytes) +
               " bytes long; this one has " + std::to_string(text.size());
    if (!isValidUtf8(text))
        return "a search text must be UTF-8 text; this one holds other bytes";
    return {};
}

std::function<bool(int64_t done, int64_t total)> progressShownBy(UserInteraction& ui) {
    return [&ui](int64_t done, int64_t total) {
        ui.progressCount(static_cast<int>(done), static_cast<int>(total));
        ui.progressPosition(total ? static_cast<int>(100 * done / total) : 100);
        return !ui.cancelRequested();
    };
}

} // namespace zarn::archive
