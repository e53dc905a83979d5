// The archive's one suite, run against both engines: SQLite and the
// PostgreSQL server the test command starts.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "archive/archive_store.h"
#include "archive/schema.h"
#include "archive/sql_archive.h"
#include "archive/sql_database.h"
#include "archive/text_packing.h"
#include "platform/platform.h"
#include "tests/archive/archive_place.h"

namespace {

using kv::AddOutcome;
using kv::ArchivedResult;
using kvtest::ArchiveEngine;

// A small result: computer, run time, a product version, a node text and
// two inventory rows in one folder.
ArchivedResult MakeResult(const std::string& digest, const std::string& computer,
                          const std::string& run_time, const std::string& version) {
  // Everything that must differ between results is derived from the digest, so two results with
  // different digests never share a file version, a node text or a velmar.dll by accident,
  // provided the first characters differ.
  ArchivedResult r;
  r.digest = digest;
  r.source_path = "/results/" + digest + ".kv";
  // Stand-alone bytes that differ per digest; the tests only store them and read them back.
  r.kv = "MSCF-" + digest;
  r.kv_size = static_cast<int64_t>(r.kv.size());
  r.facts.computer = computer;
  r.facts.user = "kolesov";
  r.facts.domain = "ZELVANT";
  r.facts.run_time = run_time;
  r.facts.variant = "Основной";
  r.facts.ended = "finished";
  r.facts.windows_name = "Microsoft Windows 10 Pro";
  r.facts.windows_version = "1909";
  r.facts.bitness = 64;
  r.facts.memory = "16384 Мб";
  // The file version ends in the first two characters of the digest: C2000... gives 21.0.3.C2. The
  // tests of product versions count on these being distinct.
  r.products.push_back({"ВЕЛМАР-3D", "VELMAR-3D", version, "21.0.3." + digest.substr(0, 2),
                        "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\"});
  r.hotfixes.push_back({"mendrel.dll", "C:\\Mendrel\\", "SP2 HotFix 5"});
  // The digest inside the line makes the text unique, so a search for the digest finds exactly one
  // result. The mixed letter case is there for the searches that ignore it.
  r.nodes.push_back(
      {"Kvinta! | События", "Начало сбора\nОшибка ДОСТУПА к каталогу " + digest + "\nконец"});
  r.inventory.push_back({250, "VELMAR.Exe", 1024, "01.02.2024", version,
                         "0123456789ABCDEF0123456789ABCDEF",
                         "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Bin\\"});
  // "AA" and 30 characters of the digest make a full 32-character md5 that differs per result,
  // while VELMAR.Exe above has the same md5 in each.
  r.inventory.push_back({250, "velmar.dll", 2048, "01.02.2024", version,
                         "AA" + digest.substr(0, 30),
                         "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Bin\\"});
  return r;
}

// Each test gets an empty archive of its own, once per engine, and talks to it through store_.
// Tests that need the database underneath close the store, open the database by location, and come
// back through Reopen.
class ArchiveStoreTest : public ::testing::TestWithParam<ArchiveEngine> {
 protected:
  void SetUp() override {
    kv::MachineOptions options;
    ASSERT_TRUE(kv::OpenMachine(options, &machine_).ok());
    place_ = std::make_unique<kvtest::ArchivePlace>(GetParam(), &skip_);
    if (place_->location().empty()) {
      // ArchivePlace leaves the reason empty when it has recorded a failure, so this must not turn
      // into a skip.
      if (skip_.empty()) FAIL() << "no archive location";
      GTEST_SKIP() << skip_;
    }
    Reopen();
  }

  void Reopen() {
    // Closes the old store before opening the next, so that the new one starts from what is really
    // kept in the database.
    store_.reset();
    const kv::Status opened = kv::OpenArchive(place_->location(), text(), &store_);
    ASSERT_TRUE(opened.ok()) << opened.ToString();
  }

  // The archive's database itself, for a test that changes it behind the
  // store's back (the store closed first).
  void OpenDatabase(std::unique_ptr<kv::SqlDatabase>* db) {
    const std::string& location = place_->location();
    const kv::Status opened = location.starts_with("postgresql://")
                                  ? kv::OpenPostgresDatabase(location, db)
                                  : kv::OpenSqliteDatabase(location, db);
    ASSERT_TRUE(opened.ok()) << opened.ToString();
  }

  kv::Text& text() { return machine_->platform().text; }

  // Returns the id for a result already there as well as for a new one, so a caller can compare
  // the two. After a failed add it reports the failure and returns whatever id was left, 0 at the
  // start.
  int64_t Add(const ArchivedResult& result, AddOutcome expected = AddOutcome::kStored) {
    AddOutcome outcome{};
    int64_t id = 0;
    const kv::Status added = store_->Add(result, &outcome, &id);
    EXPECT_TRUE(added.ok()) << added.ToString();
    EXPECT_EQ(outcome, expected);
    return id;
  }

  std::unique_ptr<kv::Machine> machine_;
  std::string skip_;
  std::unique_ptr<kvtest::ArchivePlace> place_;
  // Declared last and therefore destroyed first: the store closes before the place that holds its
  // file and before the machine whose text functions it was given.
  std::unique_ptr<kv::ArchiveStore> store_;
};

TEST_P(ArchiveStoreTest, NewArchiveHasTheCurrentSchemaAndNoResults) {
  EXPECT_EQ(store_->SchemaVersion(), kv::kArchiveSchemaVersion);
  std::vector<kv::ResultSummary> all;
  ASSERT_TRUE(store_->List({}, &all).ok());
  EXPECT_TRUE(all.empty());
  // Opening again finds the schema made.
  Reopen();
  EXPECT_EQ(store_->SchemaVersion(), kv::kArchiveSchemaVersion);
}

TEST_P(ArchiveStoreTest, AddsOnceByDigestAndKeepsEveryFact) {
  const ArchivedResult result =
      MakeResult("11111111111111111111111111111111", "WS-A", "2024-02-01 10:00:00", "21.0.3.1187");
  const int64_t id = Add(result);
  // The second add must report the result as already there and hand back the id of the first.
  EXPECT_EQ(Add(result, AddOutcome::kAlreadyThere), id);

  kv::ResultSummary got;
  ASSERT_TRUE(store_->Get(id, &got).ok());
  EXPECT_EQ(got.digest, result.digest);
  EXPECT_TRUE(got.kv_kept);
  EXPECT_EQ(got.facts.computer, "WS-A");
  EXPECT_EQ(got.facts.user, "kolesov");
  EXPECT_EQ(got.facts.domain, "ZELVANT");
  EXPECT_EQ(got.facts.variant, "Основной");
  EXPECT_EQ(got.facts.ended, "finished");
  EXPECT_EQ(got.facts.windows_version, "1909");
  EXPECT_EQ(got.facts.bitness, 64);
  EXPECT_EQ(got.facts.memory, "16384 Мб");
  std::string bytes;
  ASSERT_TRUE(store_->ReadKv(id, &bytes).ok());
  EXPECT_EQ(bytes, result.kv);
  // In this archive no id that high has been given out, so the lookup must say not found instead
  // of returning some other result.
  EXPECT_TRUE(store_->Get(id + 100, &got).IsNotFound());

  // Only the path kept: no bytes to read.
  ArchivedResult path_only =
      MakeResult("22222222222222222222222222222222", "WS-A", "2024-03-01 10:00:00", "21.0.3.1187");
  // Empty bytes are how a result says that only its path is to be kept. Get then reports kv_kept
  // as false, and ReadKv answers not found instead of succeeding with nothing.
  path_only.kv.clear();
  const int64_t second = Add(path_only);
  ASSERT_TRUE(store_->Get(second, &got).ok());
  EXPECT_FALSE(got.kv_kept);
  EXPECT_TRUE(store_->ReadKv(second, &bytes).IsNotFound());
}

TEST_P(ArchiveStoreTest, ListFiltersByComputerProductAndDates) {
  Add(MakeResult("A1000000000000000000000000000000", "WS-A", "2024-01-10 09:00:00", "20.0"));
  Add(MakeResult("A2000000000000000000000000000000", "WS-B", "2024-02-10 09:00:00", "21.0"));
  // Lower-case name and no products: this result must match the computer filter for WS-A but drop
  // out of each filter by product.
  ArchivedResult other =
      MakeResult("A3000000000000000000000000000000", "ws-a", "2024-03-10 09:00:00", "21.0");
  other.products.clear();
  Add(other);
  struct Case {
    kv::ListFilter filter;
    std::vector<std::string> digests_start;
  };
  // The fields are computer, product, first date and last date, and an empty one does not filter.
  // The last date includes its whole day: 2024-02-10 still lets A2 through, which ran at 09:00
  // that day. Either spelling of the product finds the same results.
  const Case cases[] = {
      {{"", "", "", ""}, {"A1", "A2", "A3"}},
      {{"WS-A", "", "", ""}, {"A1", "A3"}},
      {{"", "велмар-3d", "", ""}, {"A1", "A2"}},
      {{"", "VELMAR-3D", "", ""}, {"A1", "A2"}},
      {{"", "ПЕЛГРИН", "", ""}, {}},
      {{"", "", "2024-02-01", ""}, {"A2", "A3"}},
      {{"", "", "", "2024-02-10"}, {"A1", "A2"}},
      {{"ws-a", "", "2024-02-01", "2024-12-31"}, {"A3"}},
  };
  for (const Case& c : cases) {
    std::vector<kv::ResultSummary> got;
    ASSERT_TRUE(store_->List(c.filter, &got).ok());
    std::vector<std::string> starts;
    // Two characters of the digest are enough to tell the results apart. Comparing lists, not
    // sets, also checks that they come ordered by run time.
    for (const auto& r : got) starts.push_back(r.digest.substr(0, 2));
    EXPECT_EQ(starts, c.digests_start) << c.filter.computer << c.filter.product << c.filter.since;
  }
}

TEST_P(ArchiveStoreTest, FindsTextWithItsLineIgnoringLetterCase) {
  Add(MakeResult("B1000000000000000000000000000000", "WS-A", "2024-01-10 09:00:00", "20.0"));
  Add(MakeResult("B2000000000000000000000000000000", "WS-B", "2024-02-10 09:00:00", "21.0"));
  std::vector<kv::FoundLine> found;
  // An empty second argument searches all nodes.
  ASSERT_TRUE(store_->Find("ошибка доступа", "", &found).ok());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].computer, "WS-A");
  EXPECT_EQ(found[0].node, "Kvinta! | События");
  // The search ignores letter case, but the line comes back as it was written.
  EXPECT_EQ(found[0].line, "Ошибка ДОСТУПА к каталогу B1000000000000000000000000000000");
  found.clear();
  ASSERT_TRUE(store_->Find("B2000000000000000000000000000000", "", &found).ok());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].computer, "WS-B");
  found.clear();
  // The word occurs in both results, only not under a node called "Журналы", so limiting the
  // search to that node finds nothing.
  ASSERT_TRUE(store_->Find("ошибка", "Журналы", &found).ok());
  EXPECT_TRUE(found.empty());
  ASSERT_TRUE(store_->Find("нигде нет", "", &found).ok());
  EXPECT_TRUE(found.empty());
  // Quotes and wildcards are text, not syntax.
  ASSERT_TRUE(store_->Find("\"%_'", "", &found).ok());
  EXPECT_TRUE(found.empty());
}

TEST_P(ArchiveStoreTest, VersionsCountEachComputerByItsLatestResult) {
  Add(MakeResult("C1000000000000000000000000000000", "WS-A", "2024-01-10 09:00:00", "20.0"));
  const int64_t a2 =
      Add(MakeResult("C2000000000000000000000000000000", "WS-A", "2024-03-10 09:00:00", "21.0"));
  const int64_t b1 =
      Add(MakeResult("C3000000000000000000000000000000", "WS-B", "2024-02-10 09:00:00", "21.0"));
  const int64_t c1 =
      Add(MakeResult("C4000000000000000000000000000000", "WS-C", "2024-02-11 09:00:00", "20.0"));
  // The product is known by a display name and by a registry name, and either must give the same
  // answer in any letter case.
  for (const char* name : {"ВЕЛМАР-3D", "velmar-3d"}) {
    std::vector<kv::VersionUse> uses;
    ASSERT_TRUE(store_->Versions(name, &uses).ok());
    // WS-A counts by its March result, so C1 drops out. C2, C3 and C4 remain, and although C2 and
    // C3 share version 21.0, their file versions end in C2 and C3, which keeps them in separate
    // rows.
    ASSERT_EQ(uses.size(), 3u) << name;  // file versions differ by result
    int64_t computers = 0;
    for (const auto& use : uses) {
      computers += use.computers;
      EXPECT_NE(use.version, "") << name;
      if (use.latest_result == a2) {
        EXPECT_EQ(use.version, "21.0");
      }
      if (use.latest_result == c1) {
        EXPECT_EQ(use.version, "20.0");
      }
    }
    // Three computers in total; a sum of four would mean that the older result of WS-A had been
    // counted too.
    EXPECT_EQ(computers, 3);
    (void)b1;
  }
}

TEST_P(ArchiveStoreTest, FindsFilesByNameOrDigest) {
  Add(MakeResult("D1000000000000000000000000000000", "WS-A", "2024-01-10 09:00:00", "20.0"));
  Add(MakeResult("D2000000000000000000000000000000", "WS-B", "2024-02-10 09:00:00", "21.0"));
  std::vector<kv::FileHolding> held;
  ASSERT_TRUE(store_->FindFile("velmar.exe", &held).ok());
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].name, "VELMAR.Exe");
  EXPECT_EQ(held[0].size, 1024);
  EXPECT_EQ(held[0].version, "20.0");
  EXPECT_EQ(held[0].folder, "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Bin\\");
  held.clear();
  // The md5 of velmar.dll in the second result, "AA" followed by the start of its digest, given in
  // lower case to check that the digest search ignores case as well.
  ASSERT_TRUE(store_->FindFile("aad20000000000000000000000000000", &held).ok());
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].computer, "WS-B");
}

// A database that fails the statement after a given number of them.
// Fails the fail_at-th statement as a full disk would; with fail_at 0 it
// fails the commit instead and counts the statements before it.
class FailingDatabase : public kv::SqlDatabase {
 public:
  // Takes over the inner database. The statement counter stays with the caller and must outlive
  // this object.
  FailingDatabase(std::unique_ptr<kv::SqlDatabase> inner, int fail_at, int* statements)
      : inner_(std::move(inner)), left_(fail_at), statements_(statements) {}
  Engine engine() const override { return inner_->engine(); }
  // Scripts pass through uncounted, so the numbering covers only what goes through Query.
  kv::Status Execute(const std::string& script) override { return inner_->Execute(script); }
  kv::Status Query(const std::string& sql, const std::vector<kv::SqlValue>& params,
                   std::vector<kv::SqlRow>* rows) override {
    ++*statements_;
    // With fail_at 3 the counter goes 2, 1, 0 and the third statement fails without reaching the
    // inner database. With fail_at 0 it is -1 after the first statement and never meets zero, so
    // all of them run.
    if (--left_ == 0) return kv::Status::IOError("disk full");
    return inner_->Query(sql, params, rows);
  }
  kv::Status Begin() override { return inner_->Begin(); }
  kv::Status Commit() override {
    // Below zero after a run with fail_at 0, which lets every statement succeed and then refuses
    // the commit. The inner commit is not called, so its transaction is still open for a rollback.
    if (left_ < 0) return kv::Status::IOError("disk full");
    return inner_->Commit();
  }
  void Rollback() override { inner_->Rollback(); }

 private:
  std::unique_ptr<kv::SqlDatabase> inner_;
  int left_;
  int* statements_;
};

TEST_P(ArchiveStoreTest, AFailureInTheMiddleOfAnAddLeavesNothing) {
  // Each round below opens the database for itself, so the fixture's store is closed first.
  store_.reset();
  const ArchivedResult result =
      MakeResult("E1000000000000000000000000000000", "WS-A", "2024-01-10 09:00:00", "20.0");
  // Fail the commit, then each statement of the add in turn: the first
  // results insert up to the last inventory row.
  int statements = 0;
  // Round 0 fails the commit and learns how many statements an add takes; the bound then applies.
  // With 12 statements, for example, rounds 1 to 12 follow, each failing one statement later than
  // the last. All rounds use the same archive, so anything left by one would still be there at the
  // end.
  for (int fail_at = 0; fail_at == 0 || fail_at <= statements; ++fail_at) {
    std::unique_ptr<kv::SqlDatabase> db;
    const std::string& location = place_->location();
    const kv::Status opened = location.starts_with("postgresql://")
                                  ? kv::OpenPostgresDatabase(location, &db)
                                  : kv::OpenSqliteDatabase(location, &db);
    ASSERT_TRUE(opened.ok()) << opened.ToString();
    int found = 0;
    // The schema is made on the plain database before it is wrapped, so its statements are neither
    // counted nor failed.
    ASSERT_TRUE(kv::PrepareSchema(*db, &found).ok());
    // Declared before the archive, because the wrapped database writes to it until the archive is
    // destroyed.
    int counted = 0;
    kv::SqlArchive archive(std::make_unique<FailingDatabase>(std::move(db), fail_at, &counted),
                           text());
    AddOutcome outcome{};
    int64_t id = 0;
    EXPECT_FALSE(archive.Add(result, &outcome, &id).ok()) << fail_at;
    // Only round 0 gets through all the statements; the later ones stop at the failure and would
    // give too low a count.
    if (fail_at == 0) statements = counted;
  }
  // A floor that shows the loop really stepped through an add, and did not end after a round or
  // two.
  EXPECT_GE(statements, 10);
  Reopen();
  // List, Find and FindFile look at the result itself, its texts and its inventory in turn, so a
  // leftover in one of them shows even when the result is not listed.
  std::vector<kv::ResultSummary> all;
  ASSERT_TRUE(store_->List({}, &all).ok());
  EXPECT_TRUE(all.empty());
  std::vector<kv::FoundLine> found;
  ASSERT_TRUE(store_->Find("ошибка", "", &found).ok());
  EXPECT_TRUE(found.empty());
  std::vector<kv::FileHolding> held;
  ASSERT_TRUE(store_->FindFile("VELMAR.Exe", &held).ok());
  EXPECT_TRUE(held.empty());
  // And the same result goes in whole afterwards.
  Add(result);
}

// A missing file gives an empty string here and no error of its own.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/archive/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each older schema, with the same two results in it, is brought to the
// current one when the archive is opened; the second also lists a file in
// both results and a text both show.
TEST_P(ArchiveStoreTest, MigratesArchivesOfEveryOlderSchema) {
  // One test walks through all the older schemas in the same place, so each round first clears
  // away what the one before left.
  for (const auto& [fixture, version] : std::vector<std::pair<std::string, int>>{
           {"schema_v1.sql", 1}, {"schema_v2.sql", 2}, {"schema_v3.sql", 3}}) {
    SCOPED_TRACE(fixture);
    // The store must be closed before its file is deleted or its schema dropped.
    store_.reset();
    {
      std::unique_ptr<kv::SqlDatabase> db;
      const std::string& location = place_->location();
      if (GetParam() == ArchiveEngine::kSqlite) {
        // SQLite may keep a write-ahead log and its index beside the database. They go together
        // with it, since a log left from the old database does not belong to the new one. Files
        // that are not there are passed over.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((location + suffix).c_str());
        ASSERT_TRUE(kv::OpenSqliteDatabase(location, &db).ok());
      } else {
        ASSERT_TRUE(kv::OpenPostgresDatabase(location, &db).ok());
        // The schema this test's place holds, emptied.
        std::vector<kv::SqlRow> rows;
        // The location sets the search path to the test's own schema and then public, so this
        // names the test's own. It is made again under the same name, so the location stays valid.
        ASSERT_TRUE(db->Query("SELECT current_schema()", {}, &rows).ok());
        const std::string schema = rows.at(0).at(0).value_or("");
        ASSERT_TRUE(
            db->Execute("DROP SCHEMA " + schema + " CASCADE; CREATE SCHEMA " + schema).ok());
      }
      // One fixture serves both engines; EngineSql turns it into the dialect of the database at
      // hand.
      const kv::Status made = db->Execute(kv::EngineSql(db->engine(), ReadFixture(fixture)));
      ASSERT_TRUE(made.ok()) << made.ToString();
      int found = 0;
      ASSERT_TRUE(kv::ReadSchemaVersion(*db, &found).ok());
      // Makes sure that the archive really is of the older version before the store opens it.
      // Otherwise the checks after Reopen would pass without any migration.
      ASSERT_EQ(found, version);
    }
    Reopen();
    EXPECT_EQ(store_->SchemaVersion(), kv::kArchiveSchemaVersion);
    std::vector<kv::ResultSummary> all;
    ASSERT_TRUE(store_->List({"WS-OLD", "", "", ""}, &all).ok());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].facts.user, "ivanov");
    EXPECT_EQ(all[1].facts.variant, "Полный");
    std::vector<kv::FoundLine> found;
    ASSERT_TRUE(store_->Find("ошибка доступа", "", &found).ok());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, "Ошибка доступа к каталогу Temp");
    // The text belongs to the earlier of the two results, so migration must have kept each text
    // with its own result.
    EXPECT_EQ(found[0].result_id, all[0].id);
    std::vector<kv::VersionUse> uses;
    ASSERT_TRUE(store_->Versions("velmar", &uses).ok());
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].version, "20.1");
    // The fixture of version 1 has neither the shared text nor the shared file, so these checks
    // start with version 2.
    if (version >= 2) {
      found.clear();
      ASSERT_TRUE(store_->Find("одинаковый", "", &found).ok());
      EXPECT_EQ(found.size(), 2u);
      std::map<std::string, int64_t> texts1, texts2;
      ASSERT_TRUE(store_->NodeTexts(all[0].id, &texts1).ok());
      ASSERT_TRUE(store_->NodeTexts(all[1].id, &texts2).ok());
      // NodeTexts gives a text id for each node name. Equal ids mean that both results point to
      // one stored text, and the events, which differ, must have different ids.
      EXPECT_EQ(texts1.at("Kvinta! | Сводка"), texts2.at("Kvinta! | Сводка"));
      EXPECT_NE(texts1.at("Kvinta! | События"), texts2.at("Kvinta! | События"));
      std::vector<kv::FileHolding> held;
      ASSERT_TRUE(store_->FindFile("velmar.exe", &held).ok());
      ASSERT_EQ(held.size(), 2u);
      EXPECT_EQ(held[1].folder, "C:\\Zelvant\\VELMAR\\");
    }
    if (version == 3) {
      // Changes kept by name read as they were; new ones are kept by number.
      bool kept = false;
      std::vector<std::string> changed;
      ASSERT_TRUE(store_->GetChanges(all[1].id, all[0].id, &kept, &changed).ok());
      EXPECT_TRUE(kept);
      // Read for the pair in the order later result, earlier result; the lists put below use other
      // pairs and so do not overwrite this one.
      EXPECT_EQ(changed, (std::vector<std::string>{"Kvinta! | События", "Kvinta! | Сводка"}));
      const std::vector<std::string> put = {"Kvinta! | Сводка", "Новый узел | с путём"};
      ASSERT_TRUE(store_->PutChanges(all[0].id, all[1].id, put).ok());
      ASSERT_TRUE(store_->GetChanges(all[0].id, all[1].id, &kept, &changed).ok());
      EXPECT_TRUE(kept);
      EXPECT_EQ(changed, put);
      // An empty list is kept too. The flag tells "compared, nothing changed" from "never
      // compared", which the list alone could not.
      ASSERT_TRUE(store_->PutChanges(all[1].id, all[1].id, {}).ok());
      ASSERT_TRUE(store_->GetChanges(all[1].id, all[1].id, &kept, &changed).ok());
      EXPECT_TRUE(kept);
      EXPECT_TRUE(changed.empty());
    }
    // New results go in beside the migrated ones.
    Add(MakeResult("F1000000000000000000000000000000", "WS-OLD", "2024-01-10 09:00:00", "21.0"));
    // The new result has the same computer name as the two migrated ones, so the filter must now
    // find three.
    all.clear();
    ASSERT_TRUE(store_->List({"WS-OLD", "", "", ""}, &all).ok());
    EXPECT_EQ(all.size(), 3u);
  }
}

// A text is found by its digest and then compared: another text already
// stored under the same digest (as two texts made to share one would be)
// is neither shown in its place nor lost.
TEST_P(ArchiveStoreTest, TextsThatShareADigestAreKeptApart) {
  const ArchivedResult result =
      MakeResult("E1000000000000000000000000000000", "WS-A", "2024-01-10 09:00:00", "20.0");
  store_.reset();
  {
    std::unique_ptr<kv::SqlDatabase> db;
    OpenDatabase(&db);
    ASSERT_NE(db, nullptr);
    // Plants a different body under the digest that the result's own text will have, before the
    // result is added. An add that trusted the digest alone would then link the node to this text.
    ASSERT_TRUE(db->Query("INSERT INTO texts (digest, packed, body) VALUES (?, 0, ?)",
                          {kv::SqlValue::Text(kv::TextDigest(result.nodes[0].body)),
                           kv::SqlValue::Text("Другой текст")},
                          nullptr)
                    .ok());
  }
  Reopen();
  const int64_t id = Add(result);
  std::vector<kv::FoundLine> found;
  ASSERT_TRUE(store_->Find("ошибка доступа", "", &found).ok());
  // The line has to come from the result's text and not from the planted one.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].line, "Ошибка ДОСТУПА к каталогу E1000000000000000000000000000000");
  std::map<std::string, int64_t> texts;
  ASSERT_TRUE(store_->NodeTexts(id, &texts).ok());
  std::vector<kv::SqlRow> rows;
  // Reads the body back through nodes, the way a reader of the archive would see it, to check that
  // the whole text is intact and not just the line found.
  ASSERT_TRUE(
      store_->Select("SELECT body FROM nodes WHERE result_id = " + std::to_string(id), &rows).ok());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value_or(""), result.nodes[0].body);
  rows.clear();
  ASSERT_TRUE(store_->Select("SELECT count(*) FROM texts", &rows).ok());
  // The planted text and the result's own: the add neither replaced the first nor left out the
  // second.
  EXPECT_EQ(rows.at(0).at(0).value_or(""), "2");
}

TEST_P(ArchiveStoreTest, RefusesAnArchiveOfANewerSchema) {
  store_.reset();
  {
    std::unique_ptr<kv::SqlDatabase> db;
    OpenDatabase(&db);
    ASSERT_NE(db, nullptr);
    // Only the recorded version changes, to one above the current schema; the tables stay as they
    // are, so the refusal must come from the number alone.
    ASSERT_TRUE(
        db->Execute("UPDATE archive_meta SET value = '99' WHERE name = 'schema_version'").ok());
  }
  // Opened directly, since Reopen would assert success. The code checked next tells this refusal
  // from a location that could not be opened at all.
  const kv::Status opened = kv::OpenArchive(place_->location(), text(), &store_);
  EXPECT_EQ(opened.code(), kv::Status::Code::kNotSupported) << opened.ToString();
}

// Runs the whole suite once per engine, with the engine's name as the suffix of each test name.
INSTANTIATE_TEST_SUITE_P(Engines, ArchiveStoreTest,
                         ::testing::Values(ArchiveEngine::kSqlite, ArchiveEngine::kPostgres),
                         [](const auto& info) { return kvtest::EngineName(info.param); });

}  // namespace
