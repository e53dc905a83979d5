// Where an archive test keeps its archive, per engine: a fresh SQLite file,
// or a fresh schema on the throwaway PostgreSQL server the test command
// starts (its state folder named by KV_TEST_POSTGRES_STATE).

#ifndef KVINTA_TESTS_ARCHIVE_ARCHIVE_PLACE_H_
#define KVINTA_TESTS_ARCHIVE_ARCHIVE_PLACE_H_

#include <memory>
#include <string>

#include "tests/support/test_machine.h"

namespace kvtest {

enum class ArchiveEngine { kSqlite, kPostgres };

std::string EngineName(ArchiveEngine engine);

class ArchivePlace {
 public:
  // A fresh, empty archive location. For PostgreSQL without a server
  // binary on the machine, *skip says so and the location is empty; a
  // server that should be there and is not fails the test.
  ArchivePlace(ArchiveEngine engine, std::string* skip);

  const std::string& location() const { return location_; }
  ArchiveEngine engine() const { return engine_; }

 private:
  ArchiveEngine engine_;
  TempDir dir_;
  std::string location_;
};

// Skips the test when the place has no location.
#define KV_SKIP_WITHOUT_PLACE(place_ptr, skip) \
  if ((place_ptr)->location().empty()) {       \
    GTEST_SKIP() << (skip);                    \
  }

}  // namespace kvtest

#endif  // KVINTA_TESTS_ARCHIVE_ARCHIVE_PLACE_H_
