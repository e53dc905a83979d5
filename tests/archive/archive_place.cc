/*
 * Gives a test an archive location nobody else uses: a file in its own temporary folder, or a new
 * schema on a running PostgreSQL server. The server's state folder is read first for a reason to
 * skip, then for the address. The location stays empty until every step has worked, so callers
 * test it before opening anything.
 */
#include "tests/archive/archive_place.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "archive/sql_database.h"

namespace kvtest {
namespace {

// A file that is missing or empty gives an empty string, which the constructor takes as "nothing
// stated".
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::string EngineName(ArchiveEngine engine) {
  return engine == ArchiveEngine::kSqlite ? "SQLite" : "PostgreSQL";
}

ArchivePlace::ArchivePlace(ArchiveEngine engine, std::string* skip) : engine_(engine) {
  if (engine == ArchiveEngine::kSqlite) {
    location_ = dir_.path() + "/archive.sqlite";
    return;
  }
  const char* state = std::getenv("KV_TEST_POSTGRES_STATE");
  if (state == nullptr || *state == '\0') {
    *skip =
        "KV_TEST_POSTGRES_STATE is not set: run through ctest, which starts the PostgreSQL "
        "test server";
    return;
  }
  const std::string absent = FirstLine(std::string(state) + "/absent");
  if (!absent.empty()) {
    *skip = absent;
    return;
  }
  const std::string url = FirstLine(std::string(state) + "/url");
  if (url.empty()) {
    ADD_FAILURE() << "the PostgreSQL test server did not start (no url in " << state << ")";
    return;
  }
  // Each test gets a schema of its own on the one server.
  static std::atomic<int> counter{0};
  // The process id separates test processes and the counter separates places within one, as in
  // t4711_0 and t4711_1.
  const std::string schema =
      "t" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1));
  std::unique_ptr<kv::SqlDatabase> db;
  const kv::Status opened = kv::OpenPostgresDatabase(url, &db);
  if (!opened.ok()) {
    ADD_FAILURE() << opened.ToString();
    return;
  }
  // The trigram extension lives in public, which every test's search path
  // ends with; test processes create it one at a time.
  const kv::Status made = db->Execute(
      "SELECT pg_advisory_lock(2024061702); "
      "CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public; "
      "SELECT pg_advisory_unlock(2024061702); "
      "DROP SCHEMA IF EXISTS " +
      schema + " CASCADE; CREATE SCHEMA " + schema);
  if (!made.ok()) {
    ADD_FAILURE() << made.ToString();
    return;
  }
  // Appends to a query the address may already have. %3D is the encoded equals sign inside the
  // options value.
  location_ = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
              schema + ",public";
}

}  // namespace kvtest
