// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite engine: one file, statements prepared once and kept while the file is open.
#include "archive/ArchiveLocation.h"
#include "archive/Database.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace zarn::archive {

namespace {

// A path as an SQLite URI, with the characters a URI gives a meaning to percent-encoded.
std::string fileUri(const std::string& path, std::string_view query) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    if (path.empty() || path[0] != '/')
        out += "./"; // a relative name that holds a ":" is no authority
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + std::string(query);
}

// Whether the SQLite file at `path` is in WAL mode, by its header (the file format's write
// version, byte 18, is 2); false when it cannot be read.
bool inWalMode(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof header) &&
           std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2;
}

class SqliteDatabase : public Database {
public:
    SqliteDatabase(const std::string& path, int busyMs, SqliteOpen how)
        : path_(redactPassword(path)) {
        if (how == SqliteOpen::Create) {
            // A new archive is the user's alone, whatever the umask; SQLite gives its journal
            // the file's mode.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
            else if (errno != EEXIST)
                throw DbError(errno == EACCES || errno == EROFS ? DbError::Kind::ReadOnly
                                                                : DbError::Kind::Other,
                              "cannot make the archive " + path_ + ": " + std::strerror(errno));
        }
        int flags = how == SqliteOpen::Read || how == SqliteOpen::Probe ? SQLITE_OPEN_READONLY
                                                                        : SQLITE_OPEN_READWRITE;
        // A reader of an archive in WAL mode that may write the file opens it for writing and
        // reads only (query_only): the last connection to close removes the -wal and -shm
        // files then, which one opened read-only leaves beside the archive after every read.
        // Only in WAL mode: in rollback mode such a reader would roll a hot journal back,
        // which is a writer's work.
        const bool readsOnly =
            how == SqliteOpen::Read && ::access(path.c_str(), W_OK) == 0 && inWalMode(path);
        if (readsOnly)
            flags = SQLITE_OPEN_READWRITE;
        // A probe takes no lock and makes no side file (-wal, -shm, -journal): the file may be
        // another program's, in a folder where a side file of ours would lock its owner out.
        const std::string name = how == SqliteOpen::Probe ? fileUri(path, "immutable=1") : path;
        if (how == SqliteOpen::Probe)
            flags |= SQLITE_OPEN_URI;
        const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(kindOf(rc), "cannot open the archive " + path_ + ": " + why);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyMs);
        exec("PRAGMA foreign_keys = ON");
        if (readsOnly)
            exec("PRAGMA query_only = ON");
    }

    ~SqliteDatabase() override {
        for (auto& [sql, prepared] : statements_)
            sqlite3_finalize(prepared.stmt);
        sqlite3_close(db_);
    }

    Engine engine() const override { return Engine::Sqlite; }
    std::string_view serialKey() const override { return "INTEGER PRIMARY KEY"; }
    std::string_view bytesType() const override { return "BLOB"; }
    std::string_view keyedTable() const override { return " WITHOUT ROWID"; }

    using Database::exec;
    using Database::query;

    void exec(std::string_view sql, std::span<const Param> params) override {
        run(sql, params, nullptr);
    }

    std::vector<Row> query(std::string_view sql, std::span<const Param> params) override {
        std::vector<Row> rows;
        run(sql, params, &rows);
        return rows;
    }

    std::optional<std::string> queryBytes(std::string_view sql,
                                          std::span<const Param> params) override {
        return firstCell(query(sql, params));
    }

    // An INSERT of RowsPerInsert rows, prepared once for each table and column list, run for
    // each whole run of rows, and a one-row INSERT for the rest: in SQLite each run of a
    // statement opens and closes its cursors and statement journal, which cost more than
    // storing a small row, while parsing a statement of hundreds of rows cost more than
    // storing them.
    void insertRows(std::string_view table, std::span<const std::string_view> columns,
                    std::span<const Param> values) override {
        if (columns.empty() || values.empty())
            return;
        const size_t rows = values.size() / columns.size();
        size_t done = 0;
        if (rows >= RowsPerInsert) {
            const Prepared& many = prepare(insertSql(table, columns, RowsPerInsert));
            for (; done + RowsPerInsert <= rows; done += RowsPerInsert)
                insert(many, values.subspan(done * columns.size(), RowsPerInsert * columns.size()));
            sqlite3_clear_bindings(many.stmt);
        }
        if (done < rows) {
            const Prepared& one = prepare(insertSql(table, columns, 1));
            for (; done < rows; ++done)
                insert(one, values.subspan(done * columns.size(), columns.size()));
            sqlite3_clear_bindings(one.stmt);
        }
    }

    void begin(bool write) override { exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    void commit() override { exec("COMMIT"); }
    void rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    static DbError::Kind kindOf(int rc) {
        switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY
                       ? DbError::Kind::UniqueViolation
                       : DbError::Kind::Other;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbError::Kind::Busy;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return DbError::Kind::ReadOnly;
        default:
            return DbError::Kind::Other;
        }
    }

    [[noreturn]] void fail(int rc) const {
        const DbError::Kind kind = kindOf(rc);
        std::string what = "the archive " + path_;
        if (rc == SQLITE_READONLY_ROLLBACK)
            throw DbError(DbError::Kind::Interrupted,
                          what + ": an earlier write was interrupted; `zarnctl archive upgrade` "
                                 "(or any add) recovers it");
        switch (kind) {
        case DbError::Kind::Busy:
            throw DbError(kind, lockedMessage(path_));
        case DbError::Kind::ReadOnly:
            what += " cannot be written (" + std::string(sqlite3_errmsg(db_)) +
                    "): check the permissions of the file and its folder";
            break;
        default:
            if ((rc & 0xff) == SQLITE_NOTADB)
                what += " is not a zarn archive (" + std::string(sqlite3_errmsg(db_)) + ")";
            else
                what += ": " + std::string(sqlite3_errmsg(db_));
        }
        throw DbError(kind, what);
    }

    // A prepared statement and the number of its parameters (the highest N of $N).
    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        size_t parameters = 0;
    };

    Prepared& prepare(std::string_view sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) {
            sqlite3_reset(it->second.stmt);
            sqlite3_clear_bindings(it->second.stmt);
            return it->second;
        }
        Prepared p;
        // A named parameter ($N) costs SQLite a scan of the names before it, and so does
        // ?N, when the statement is parsed: a batch of rows has thousands, which made parsing
        // it take longer than running it. Parameters $1, $2, ... in order, each once (every
        // batch), are prepared as "?", whose index is its place; any others as ?N, whose
        // index is N. Quoted texts are left as they are.
        std::string numbered(sql);
        std::vector<size_t> at; // where each $N is
        bool inOrder = true;
        bool quoted = false;
        for (size_t i = 0; i < numbered.size(); ++i) {
            if (numbered[i] == '\'') {
                quoted = !quoted;
            } else if (!quoted && numbered[i] == '$' && i + 1 < numbered.size() &&
                       numbered[i + 1] >= '0' && numbered[i + 1] <= '9') {
                numbered[i] = '?';
                at.push_back(i);
                const unsigned long n = std::strtoul(numbered.c_str() + i + 1, nullptr, 10);
                inOrder = inOrder && n == at.size();
            }
        }
        if (inOrder && !at.empty()) {
            std::string plain;
            plain.reserve(numbered.size());
            size_t from = 0;
            for (size_t i : at) {
                plain.append(numbered, from, i + 1 - from);
                from = i + 1;
                while (from < numbered.size() && numbered[from] >= '0' && numbered[from] <= '9')
                    ++from;
            }
            plain.append(numbered, from);
            numbered = std::move(plain);
        }
        const int rc = sqlite3_prepare_v3(db_, numbered.data(), static_cast<int>(numbered.size()),
                                          SQLITE_PREPARE_PERSISTENT, &p.stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        p.parameters = static_cast<size_t>(std::max(sqlite3_bind_parameter_count(p.stmt), 0));
        return statements_.emplace(std::string(sql), std::move(p)).first->second;
    }

    void bind(const Prepared& prepared, std::span<const Param> params) {
        sqlite3_stmt* stmt = prepared.stmt;
        for (size_t i = 0; i < params.size() && i < prepared.parameters; ++i) {
            const int index = static_cast<int>(i) + 1;
            const Param& p = params[i];
            int rc = SQLITE_OK;
            switch (p.kind) {
            case Param::Kind::Null:
                rc = sqlite3_bind_null(stmt, index);
                break;
            case Param::Kind::Int:
                rc = sqlite3_bind_int64(stmt, index, p.number);
                break;
            case Param::Kind::Text:
                rc = sqlite3_bind_text64(stmt, index, p.data.data(), p.data.size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
                break;
            case Param::Kind::Bytes:
                rc = sqlite3_bind_blob64(stmt, index, p.data.data(), p.data.size(), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                fail(rc);
        }
    }

    // Rows stored by one run of an INSERT (insertRows).
    static constexpr size_t RowsPerInsert = 16;

    // The INSERT of `rows` rows, its parameters in order as "?" (what prepare() makes of
    // $1, $2, ...).
    static std::string insertSql(std::string_view table, std::span<const std::string_view> columns,
                                 size_t rows) {
        std::string sql = "INSERT INTO " + tableColumns(table, columns) + " VALUES ";
        for (size_t r = 0; r < rows; ++r) {
            sql += r ? ",(" : "(";
            for (size_t c = 0; c < columns.size(); ++c)
                sql += c ? ",?" : "?";
            sql += ')';
        }
        return sql;
    }

    // One run of an INSERT with its parameters.
    void insert(const Prepared& prepared, std::span<const Param> params) {
        bind(prepared, params);
        const int rc = sqlite3_step(prepared.stmt);
        sqlite3_reset(prepared.stmt);
        if (rc != SQLITE_DONE) {
            sqlite3_clear_bindings(prepared.stmt);
            fail(rc);
        }
    }

    void run(std::string_view sql, std::span<const Param> params, std::vector<Row>* rows) {
        const Prepared& prepared = prepare(sql);
        sqlite3_stmt* stmt = prepared.stmt;
        bind(prepared, params);
        const int columns = sqlite3_column_count(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(stmt);
                fail(rc);
            }
            if (!rows)
                continue;
            Row row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                const void* data = sqlite3_column_blob(stmt, c);
                const int size = sqlite3_column_bytes(stmt, c);
                if (!data || size <= 0)
                    row.emplace_back(std::string());
                else
                    row.emplace_back(
                        std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
            }
            rows->push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Prepared, std::less<>> statements_;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, int busyMs, SqliteOpen how) {
    return std::make_unique<SqliteDatabase>(path, busyMs, how);
}

} // namespace zarn::archive
