// The SQLite engine of the archive: one database file, opened in WAL mode
// so readers never wait for a writer, with a busy timeout so that writers
// from several processes take turns.

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string_view>

#include "archive/sql_database.h"
#include "archive/text_packing.h"
#include "results/host_path.h"

namespace kv {
namespace {

// How long a writer waits for another one before giving up.
constexpr int kBusyTimeoutMs = 60000;

// The one place SQLite's result codes become a Status.
Status ToStatus(sqlite3* db, int code, const std::string& what) {
  const std::string message =
      what + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return Status::OK();
    case SQLITE_CONSTRAINT:
      return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
                 ? Status::AlreadyExists(message)
                 : Status::InvalidArgument(message);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Status::Corruption(message);
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return Status::AccessDenied(message);
    case SQLITE_CANTOPEN:
      return Status::NotFound(message);
    default:
      return Status::IOError(message);
  }
}

// strpos(text, part) as PostgreSQL has it, so that a query written once
// finds a place in a text on both engines: part's first place in text,
// counted in characters from 1; 0 when text does not hold it; NULL when
// either is NULL.
void StrPos(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int text_size = sqlite3_value_bytes(args[0]);
  const auto* part = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
  const int part_size = sqlite3_value_bytes(args[1]);
  const std::string_view haystack(text == nullptr ? "" : text, static_cast<size_t>(text_size));
  const size_t at =
      haystack.find(std::string_view(part == nullptr ? "" : part, static_cast<size_t>(part_size)));
  if (at == std::string_view::npos) {
    sqlite3_result_int64(context, 0);
    return;
  }
  int64_t characters = 1;
  for (size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(haystack[i]) & 0xC0) != 0x80) ++characters;
  }
  sqlite3_result_int64(context, characters);
}

// kv_text_digest(TEXT): the digest a node text is stored under.
void TextDigestFunction(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* data = static_cast<const char*>(sqlite3_value_blob(args[0]));
  const std::string digest = TextDigest(std::string_view(
      data == nullptr ? "" : data, static_cast<size_t>(sqlite3_value_bytes(args[0]))));
  sqlite3_result_text(context, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
}

std::string_view ValueBytes(sqlite3_value* value) {
  const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
  return {data == nullptr ? "" : data, static_cast<size_t>(sqlite3_value_bytes(value))};
}

// kv_unpack_text(packed, body, base_packed, base_body): a stored node text
// as text, so that SQL over the archive (the nodes view) reads texts as
// they were given.
void UnpackTextFunction(sqlite3_context* context, int, sqlite3_value** args) {
  std::string text;
  if (Status unpacked = StoredText(sqlite3_value_int(args[0]), ValueBytes(args[1]),
                                   sqlite3_value_int(args[2]), ValueBytes(args[3]), &text);
      !unpacked.ok()) {
    sqlite3_result_error(context, unpacked.message().c_str(), -1);
    return;
  }
  sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

class SqliteDatabase : public SqlDatabase {
 public:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  ~SqliteDatabase() override {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }

  Engine engine() const override { return Engine::kSqlite; }

  Status Execute(const std::string& script) override {
    char* error = nullptr;
    const int code = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &error);
    std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    return code == SQLITE_OK ? Status::OK() : ToStatus(db_, code, message);
  }

  Status Query(const std::string& sql, const std::vector<SqlValue>& params,
               std::vector<SqlRow>* rows) override {
    sqlite3_stmt* statement = nullptr;
    if (Status prepared = Prepare(sql, &statement); !prepared.ok()) return prepared;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& value = params[i];
      const int at = static_cast<int>(i + 1);
      switch (value.kind) {
        case SqlValue::Kind::kNull:
          sqlite3_bind_null(statement, at);
          break;
        case SqlValue::Kind::kInteger:
          sqlite3_bind_int64(statement, at, value.integer);
          break;
        case SqlValue::Kind::kText:
          sqlite3_bind_text64(statement, at, value.bytes.data(), value.bytes.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        case SqlValue::Kind::kBlob:
          sqlite3_bind_blob64(statement, at, value.bytes.data(), value.bytes.size(),
                              SQLITE_TRANSIENT);
          break;
      }
    }
    while (true) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) break;
      if (code != SQLITE_ROW) {
        Status failed = ToStatus(db_, sqlite3_extended_errcode(db_), "SQLite");
        sqlite3_reset(statement);
        return failed;
      }
      if (rows == nullptr) continue;
      SqlRow& row = rows->emplace_back();
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back();
          continue;
        }
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, c));
        const int size = sqlite3_column_bytes(statement, c);
        row.emplace_back(std::string(data == nullptr ? "" : data, static_cast<size_t>(size)));
      }
    }
    sqlite3_reset(statement);
    return Status::OK();
  }

  // IMMEDIATE takes the write lock at once: two adders wait for each other
  // here (within the busy timeout) rather than fail later in the middle.
  Status Begin() override { return Execute("BEGIN IMMEDIATE"); }
  Status Commit() override { return Execute("COMMIT"); }
  void Rollback() override {
    if (sqlite3_get_autocommit(db_) == 0) (void)Execute("ROLLBACK");
  }

 private:
  // Statements are prepared once per connection and kept: adding a result
  // runs the same insert thousands of times.
  Status Prepare(const std::string& sql, sqlite3_stmt** statement) {
    if (auto found = statements_.find(sql); found != statements_.end()) {
      *statement = found->second;
      return Status::OK();
    }
    const int code = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (code != SQLITE_OK) return ToStatus(db_, code, "SQLite cannot prepare \"" + sql + "\"");
    statements_.emplace(sql, *statement);
    return Status::OK();
  }

  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

Status OpenSqliteDatabase(const std::string& host_path, std::unique_ptr<SqlDatabase>* db) {
  std::error_code ec;
  const std::filesystem::path path = HostPath(host_path);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  sqlite3* handle = nullptr;
  const int code =
      sqlite3_open_v2(host_path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    Status failed = ToStatus(handle, code, "cannot open the archive " + host_path);
    sqlite3_close_v2(handle);
    return failed;
  }
  auto opened = std::make_unique<SqliteDatabase>(handle);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function(handle, "kv_text_digest", 1, kPure, nullptr, TextDigestFunction, nullptr,
                          nullptr);
  sqlite3_create_function(handle, "kv_unpack_text", 4, kPure, nullptr, UnpackTextFunction, nullptr,
                          nullptr);
  sqlite3_create_function(handle, "strpos", 2, kPure, nullptr, StrPos, nullptr, nullptr);
  // WAL: readers see the last committed state while a writer works; a
  // killed writer's transaction is rolled back when the file is next opened.
  if (Status set = opened->Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                                   "PRAGMA foreign_keys=ON");
      !set.ok()) {
    return Status::IOError("cannot open the archive " + host_path + ": " + set.message());
  }
  *db = std::move(opened);
  return Status::OK();
}

}  // namespace kv
