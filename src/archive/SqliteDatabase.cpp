// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite engine: one file, statements prepared once and kept while the file is open.
#include "archive/Database.h"

#include <map>
#include <sqlite3.h>

namespace zarn::archive {

namespace {

class SqliteDatabase : public Database {
public:
    SqliteDatabase(const std::string& path, int busyMs) : path_(path) {
        const int rc = sqlite3_open_v2(
            path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(kindOf(rc), "cannot open the archive " + path + ": " + why);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyMs);
        exec("PRAGMA foreign_keys = ON");
    }

    ~SqliteDatabase() override {
        for (auto& [sql, stmt] : statements_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    Engine engine() const override { return Engine::Sqlite; }
    std::string_view serialKey() const override { return "INTEGER PRIMARY KEY"; }
    std::string_view bytesType() const override { return "BLOB"; }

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
        auto rows = query(sql, params);
        if (rows.empty() || rows.front().empty())
            return std::nullopt;
        return std::move(rows.front().front());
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
        switch (kind) {
        case DbError::Kind::Busy:
            what += " is locked by another program; try again when it has finished";
            break;
        case DbError::Kind::ReadOnly:
            what += " cannot be written (" + std::string(sqlite3_errmsg(db_)) +
                    "): check the permissions of the file and its folder";
            break;
        default:
            what += ": " + std::string(sqlite3_errmsg(db_));
        }
        throw DbError(kind, what);
    }

    sqlite3_stmt* prepare(std::string_view sql) {
        auto it = statements_.find(std::string(sql));
        if (it != statements_.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        statements_.emplace(std::string(sql), stmt);
        return stmt;
    }

    void bind(sqlite3_stmt* stmt, std::span<const Param> params) {
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0)
                continue;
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

    void run(std::string_view sql, std::span<const Param> params, std::vector<Row>* rows) {
        sqlite3_stmt* stmt = prepare(sql);
        bind(stmt, params);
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
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, int busyMs) {
    return std::make_unique<SqliteDatabase>(path, busyMs);
}

} // namespace zarn::archive
