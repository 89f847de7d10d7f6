// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's two engines behind one small interface: SQLite (sqlite3) and PostgreSQL
// (libpq). Statements are written once, with $1, $2, ... for their parameters, and run on
// either engine; user text only ever travels as a parameter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::archive {

enum class Engine { Sqlite, Postgres };

// One statement parameter. Text and bytes are views: the caller keeps them alive for the call.
struct Param {
    enum class Kind { Null, Int, Text, Bytes };
    Kind kind = Kind::Null;
    int64_t number = 0;
    std::string_view data;

    static Param null() { return {}; }
    static Param integer(int64_t v) { return {Kind::Int, v, {}}; }
    static Param text(std::string_view v) { return {Kind::Text, 0, v}; }
    static Param bytes(std::string_view v) { return {Kind::Bytes, 0, v}; }
    static Param optional(const std::optional<int64_t>& v) { return v ? integer(*v) : null(); }
};

// One row of a result: each column as text (numbers in decimal), bytes as they are, or
// nothing for NULL.
using Row = std::vector<std::optional<std::string>>;

class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        UniqueViolation, // a second row with the same unique key
        Busy,            // another program holds a lock longer than the wait
        ReadOnly,        // SQLite: the file or its folder cannot be written
        Connection,      // PostgreSQL: no connection, or it was lost
        Cancelled,       // the caller stopped the work
        Interrupted,     // SQLite: a write was cut off, and only a writer can roll it back
    };
    DbError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class Database {
public:
    virtual ~Database() = default;
    virtual Engine engine() const = 0;
    // Runs a statement; its rows, if any, are dropped.
    virtual void exec(std::string_view sql, std::span<const Param> params) = 0;
    void exec(std::string_view sql, std::initializer_list<Param> params = {}) {
        exec(sql, std::span<const Param>(params.begin(), params.size()));
    }
    virtual std::vector<Row> query(std::string_view sql, std::span<const Param> params) = 0;
    std::vector<Row> query(std::string_view sql, std::initializer_list<Param> params = {}) {
        return query(sql, std::span<const Param>(params.begin(), params.size()));
    }
    // The first column of the first row, for a column of bytes; nothing when there is no row
    // or the value is NULL.
    virtual std::optional<std::string> queryBytes(std::string_view sql,
                                                  std::span<const Param> params) = 0;
    // Appends rows to a table: `values` holds the rows one after the other, a value for each
    // of `columns` in order. Faster than one INSERT per row on either engine.
    virtual void insertRows(std::string_view table, std::span<const std::string_view> columns,
                            std::span<const Param> values) = 0;
    // A transaction; `write` takes SQLite's write lock at once, so that two writers wait for
    // each other instead of failing halfway.
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    // Never throws: it runs while an error is on its way out.
    virtual void rollback() noexcept = 0;
    // The engine's spelling of an auto-numbered key and of a bytes column, for the schema.
    virtual std::string_view serialKey() const = 0;
    virtual std::string_view bytesType() const = 0;
    // What follows a CREATE TABLE whose rows are kept in the order of their primary key alone:
    // SQLite's WITHOUT ROWID (one B-tree, not a table and its key's index); nothing on
    // PostgreSQL, whose tables are heaps beside the key's index either way.
    virtual std::string_view keyedTable() const = 0;

protected:
    // "table (a, b, c)", for an INSERT or a COPY.
    static std::string tableColumns(std::string_view table,
                                    std::span<const std::string_view> columns) {
        std::string out = std::string(table) + " (";
        for (size_t c = 0; c < columns.size(); ++c)
            out += (c ? ", " : "") + std::string(columns[c]);
        return out + ")";
    }
    // The first column of the first row; nothing when there is no row or it is NULL.
    static std::optional<std::string> firstCell(std::vector<Row> rows) {
        if (rows.empty() || rows.front().empty())
            return std::nullopt;
        return std::move(rows.front().front());
    }
};

// What both engines say when a lock held by another program outlasts the wait.
inline std::string lockedMessage(const std::string& shownName) {
    return "the archive " + shownName +
           " is locked by another program; try again when it has "
           "finished";
}

// How an SQLite file is opened: for reading only (nothing is ever written to it), for
// writing, or for writing and made when missing (new files get mode 0600). A probe reads a file
// that may be another program's without a lock and without any side file (-wal, -shm), as if
// nothing else wrote to it: enough to tell what the file is.
enum class SqliteOpen { Read, Write, Create, Probe };

// An SQLite file. A lock held by another program is waited for up to `busyMs`.
std::unique_ptr<Database> openSqlite(const std::string& path, int busyMs, SqliteOpen how);
// A PostgreSQL connection from a URL or key=value string, with libpq's usual settings (service
// file, password file, TLS). `shownName` names the server in errors, and no message shows the
// password (redactMessage). A lock held by another program is waited for up to `busyMs`, a
// statement for StatementTimeoutMs. `readOnly`: every transaction is read-only.
std::unique_ptr<Database> openPostgres(const std::string& conninfo, const std::string& shownName,
                                       int busyMs, bool readOnly);

// How long one statement on a server may take before it is given up: far more than any of the
// archive's statements needs, yet a bound on a server that hangs.
inline constexpr int StatementTimeoutMs = 10 * 60 * 1000;

} // namespace zarn::archive
