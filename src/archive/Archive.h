// SPDX-License-Identifier: GPL-3.0-or-later
// The inspection archive: every structure file added keeps its exact bytes, together with what
// is searched (file name, times, heading, comments, family code and one row per result). It
// lives in an SQLite file or on a PostgreSQL server, with the same schema on both.
//
// Use:
//   auto archive = zarn::archive::Archive::open(zarn::archive::archiveLocation(option));
//   std::optional<std::string> bytes = archive->bytes(id);   // the file as it was added
//   auto record = archive->load(id);                         // bytes and searched fields
//
// An inspection is named by its id (a number from 1) and by the SHA-256 of its bytes, which is
// unique: adding the same bytes again keeps the one inspection. Every add is one transaction,
// so a process killed or a server gone halfway leaves nothing of that inspection behind.
// Every error is an ArchiveError whose text names the archive without its password.
#pragma once

#include "archive/ArchiveLocation.h"
#include "core/base/CalendarDate.h"
#include "core/inspection/CircuitHistory.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {
class NamefTables;
class UserInteraction;
} // namespace zarn

namespace zarn::archive {

class Database;

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The work was stopped by its progress callback; nothing of the current inspection is kept.
class ArchiveCancelled : public ArchiveError {
public:
    ArchiveCancelled() : ArchiveError("stopped") {}
};

// What joins the place names of a result's place.
inline constexpr std::string_view PlaceJoint = " / ";

// One result of an inspection, with the texts as the results view shows them (UTF-8).
struct ResultRecord {
    std::string place;  // the place names from the root, joined by PlaceJoint
    int32_t object = 0; // the ids of the place
    int32_t block = 0;
    int32_t element = 0;
    int32_t functionCode = 0;
    std::string function; // the function's name
    std::string result;   // the R and M values, one per line
    std::string parameters;
    bool failed = false; // a value carries the failure mark "!"
    friend bool operator==(const ResultRecord&, const ResultRecord&) = default;
};

// An object page of an inspection's protocol, with its texts as typed (UTF-8): what the archive
// needs to know when the site is due for its next test.
struct ObjectPageRecord {
    std::string protocolNumber; // edit 1
    std::string testDate;       // edit 12
    std::string nextTest;       // edit 13, the date by which the next test is due
    friend bool operator==(const ObjectPageRecord&, const ObjectPageRecord&) = default;
};

// The circuit values of an inspection while they are computed on a thread of their own
// (readInspection's CircuitValues::Alongside). The last copy of its record to go asks the
// computation to stop and waits for its end: a record dropped unadded, or an add cancelled,
// never waits for all of it.
struct PendingCircuits {
    std::stop_source stop;
    std::shared_future<std::vector<CircuitValue>> values;
    PendingCircuits() = default;
    PendingCircuits(const PendingCircuits&) = delete;
    PendingCircuits& operator=(const PendingCircuits&) = delete;
    ~PendingCircuits() { stop.request_stop(); }
};

// An inspection as the archive keeps it. Texts are UTF-8; `bytes` are the file's own.
struct InspectionRecord {
    std::string bytes;
    std::string fileName;              // the name it was added under, without folders
    std::optional<int64_t> fileTime;   // the file's modification time (Unix seconds)
    std::optional<int64_t> archivedAt; // when first archived; set by add() when empty
    int32_t family = 0;
    std::string operatorLines; // operator lines 1..3, one per line
    std::string siteLines;     // test-site lines 1..3
    std::string footerLines;   // footer lines 1..3
    std::string comments;      // comment and autotest lines, empty ones left out
    std::vector<ResultRecord> results;
    std::vector<ObjectPageRecord> objectPages; // in the protocol's order
    // The values of the schedule's circuits (core/inspection/ScheduleValues.h), texts in UTF-8;
    // their inspection, site and dates are the inspection's own.
    std::vector<CircuitValue> circuits;
    // The same values while they are still being computed on a thread of their own
    // (readInspection's CircuitValues::Alongside): add() takes them, in place of `circuits`,
    // once it has stored the inspection's other rows.
    std::shared_ptr<PendingCircuits> pendingCircuits;
    int codePage = 0; // what the file's texts that are not UTF-8 were read with; 0: not known
};

// One line of a list.
struct InspectionSummary {
    int64_t id = 0;
    std::string hash; // SHA-256 of the bytes, hexadecimal
    std::string fileName;
    int64_t archivedAt = 0;
    std::optional<int64_t> fileTime;
    int64_t takenAt = 0; // the file's time when known, else the archiving time
    int32_t family = 0;
    std::string operatorLines;
    std::string siteLines;
    int64_t size = 0; // bytes of the file
    int64_t results = 0;
    int64_t failures = 0;
};

// The longest search text, in bytes: far beyond any heading line, and one limit for both
// engines (SQLite's patterns end at 50,000 bytes).
inline constexpr size_t MaxSearchBytes = 1000;
// Why a search text is refused (longer than MaxSearchBytes, or not UTF-8); empty when it is
// searched for. list() and history() refuse such a text with this message.
std::string searchTextProblem(std::string_view text);

// Search conditions; each given one must hold. Texts match anywhere, ignoring case by Unicode's
// rules (full case folding); they are never read as patterns (a "%" finds a "%").
struct ListFilter {
    std::optional<std::string> site;
    std::optional<std::string> operatorText;
    std::optional<std::string> text; // file name, heading, comments or a place name
    std::optional<int64_t> since;    // takenAt >= since (Unix seconds)
    std::optional<int64_t> until;    // takenAt < until
};

// A result marked "!", with where and when.
struct FailureRow {
    int64_t inspection = 0;
    int64_t takenAt = 0;
    std::string siteLines;
    std::string fileName;
    std::string place;
    std::string function;
    std::string result;
    std::string parameters;
};

// A site's next test, from an object page of the site's latest inspection. A site is an
// inspection's test-site lines, ignoring case; inspections without them are each a site.
struct DueRow {
    InspectionSummary inspection;
    int32_t page = 0; // the object page among the inspection's, from 1
    ObjectPageRecord texts;
    std::optional<CalendarDate> nextTest; // nothing when texts.nextTest is no date
};

struct DueList {
    std::vector<DueRow> due;        // the next test before the day, the earliest first
    std::vector<DueRow> unreadable; // a next test that is no date (or empty), newest first
    int64_t withoutObjectPage = 0;  // sites whose latest inspection has no object page
};

struct AddOutcome {
    int64_t id = 0;
    bool added = false; // false: the same bytes were archived already (as `id`)
};

// Called while an inspection is stored: steps done, steps in all (a step for each result row,
// and one for the circuit values, which may still be computed; it is called while the add
// waits for them too). Returning false stops the add (ArchiveCancelled) and keeps nothing of
// it; once it has said that all steps are done, the add is stored and committed without
// another call.
using AddProgress = std::function<bool(int64_t done, int64_t total)>;
// Called after each inspection of a sync: inspections looked at, inspections in all.
using SyncProgress = std::function<bool(int64_t done, int64_t total)>;

// The progress of an add or a sync as `ui` shows it (the count and the percentage, events
// processed between); it stops the work once the user cancels.
std::function<bool(int64_t done, int64_t total)> progressShownBy(UserInteraction& ui);

// What an upgrade needs to compute the values of the archived inspections again from their
// bytes: the names of the instrument's units (a language's NAMEF; without them a value in
// another unit than its column's is not converted), and its progress (inspections done, in
// all; false stops it, and the archive stays as it was).
struct UpgradeContext {
    const NamefTables* namef = nullptr;
    std::function<bool(int64_t done, int64_t total)> progress;
};

// A site of the archive: its test-site lines folded (the key inspections of one site share)
// and as its latest inspection writes them.
struct SiteName {
    std::string key;
    std::string lines;
    friend bool operator==(const SiteName&, const SiteName&) = default;
};

// What the archive keeps of a site's circuits: its inspections (oldest first) and their values.
struct SiteValues {
    std::string siteLines; // as the latest inspection writes them
    std::vector<HistoryInspection> inspections;
    std::vector<CircuitValue> values;
};

// A UTF-8 text with Unicode's full case folding (ICU), so that "Šž", "ŠŽ" and "šž" (and
// "Straße" and "STRASSE") are alike: the one way the archive and its commands ignore case.
std::string foldCase(std::string_view text);

// The key of test-site lines (UTF-8): folded as the archive folds site names, so that one site
// written in other cases is one site.
std::string siteKeyOf(std::string_view siteLines);

struct SyncOutcome {
    int64_t copied = 0;  // inspections the target lacked
    int64_t present = 0; // inspections the target had already
};

class Archive {
public:
    // The newest schema version. Only a writer (Access::Write) makes an archive or brings an
    // older one up to it; a reader refuses an older one, saying how to bring it up, or that this
    // user cannot. Once an archive is at a version, programs of earlier versions cannot add to
    // it (even one that opened it before the upgrade).
    static constexpr int SchemaVersion = 8;
    // How long a lock held by another program is waited for, unless said otherwise.
    static constexpr int DefaultBusyMs = 5000;

    // What the caller will do. Read: the archive must exist and be a zarn archive of this
    // version; it is opened read-only and nothing is ever written to it (a file that is no zarn
    // archive is refused untouched). Write: a missing SQLite file is made (mode 0600, and the
    // default file's folders 0700), an empty database given the schema, an older archive
    // brought up; an SQLite file holding other tables is refused untouched.
    enum class Access { Read, Write };

    // Opens the archive at `location`. `busyMs`: how long a lock held by another program is
    // waited for.
    // `upgrade` serves an upgrade and repair(); its NamefTables must outlive the archive.
    static std::unique_ptr<Archive> open(const Location& location, int busyMs = DefaultBusyMs,
                                         Access access = Access::Write,
                                         const UpgradeContext& upgrade = {});
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const Location& location() const { return location_; }
    int schemaVersion();
    // Computes again, from their bytes, what this version keeps of every inspection that lacks
    // it (one that an earlier program added while the archive was brought up); how many.
    int64_t repair();

    AddOutcome add(const InspectionRecord& record, const AddProgress& progress = {});

    std::vector<InspectionSummary> list(const ListFilter& filter = {});
    std::optional<InspectionSummary> summary(int64_t id);
    // The bytes of an inspection exactly as they were added; nothing for an unknown id.
    std::optional<std::string> bytes(int64_t id);
    // Everything kept of an inspection; nothing for an unknown id.
    std::optional<InspectionRecord> load(int64_t id);
    // The inspections whose site lines contain `siteText`, oldest first.
    std::vector<InspectionSummary> history(const std::string& siteText);
    // Every result marked "!" of the inspections taken at or after `since`, newest first.
    std::vector<FailureRow> failures(std::optional<int64_t> since = std::nullopt);
    // The sites whose next test falls before `before` (that day not included), each by its
    // latest inspection that `filter` lets through; object pages whose next test is no date
    // are listed apart.
    DueList due(const CalendarDate& before, const ListFilter& filter = {});
    // The sites whose test-site lines contain `siteText` (ignoring case, as list() does),
    // by their key; inspections without site lines are no site.
    std::vector<SiteName> sites(const std::string& siteText);
    // The inspections of the site whose folded test-site lines are `siteKey` (SiteName::key),
    // each dated by its protocol's test date (else the day it was taken, UTC) with its next
    // test, and their circuits' values.
    SiteValues circuitValues(const std::string& siteKey);
    // The same, side by side (buildHistoryTable), with the site's lines as its latest
    // inspection writes them.
    HistoryTable circuitHistory(const std::string& siteKey);
    // The history of the site of an inspection not necessarily archived (one being checked):
    // its site's, with `record` as an inspection of its own unless the archive holds its bytes
    // already. `record` is dated by its protocol's test date, else by its file's time as an
    // archived inspection is (the UTC day), else `day`; its next test is its protocol's.
    // Without test-site lines it has no site: the table holds it alone.
    HistoryTable circuitHistoryWith(const InspectionRecord& record, const CalendarDate& day);
    // The id of the inspection with these bytes' hash.
    std::optional<int64_t> findHash(const std::string& hash);

    // Copies every inspection of `from` that this archive lacks (by content hash); each one is
    // its own transaction, so a sync cut off halfway is simply run again.
    SyncOutcome syncFrom(Archive& from, const SyncProgress& progress = {});

private:
    Archive(Location location, std::unique_ptr<Database> db, UpgradeContext upgrade);
    void migrate(Access access);
    bool hasTable(std::string_view name);
    // Why this user cannot bring the archive up to date; empty when nothing is known to stop it.
    std::string whyNotWritable();
    // Runs the steps from the stored version to this program's, in one transaction.
    void upgrade();

    Location location_;
    std::unique_ptr<Database> db_;
    UpgradeContext upgrade_;
};

// The record of a structure file's bytes. Texts of the file are decoded with `codePage` where
// they are not UTF-8; function names, quantities and units come from `namef`.
} // namespace zarn::archive
