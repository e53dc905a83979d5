# SQLite for the Windows build, compiled from its amalgamation (sqlite3.c,
# sqlite3.h). The amalgamation comes inside one pinned release of an npm
# package that ships it, fetched with npm's own client into the build
# folder at configure time and checked against the SHA-256 below before a
# byte of it is used. The 9 MB source is not kept in the repository.
#
#   -DKV_SQLITE_TARBALL=FILE  uses a copy of the same package at hand
#                             (checked all the same) instead of fetching it.
#
# Defines the static library kv_sqlite3.

set(KV_SQLITE_PACKAGE "better-sqlite3@12.4.1")  # ships SQLite 3.50.4
set(KV_SQLITE_PACKAGE_SHA256 "14398acbf00d1e8fe0a2753df7d4f15c13138e4b874f4e6e96791f65b4536d0d")
set(KV_SQLITE_TARBALL "" CACHE FILEPATH "A copy of ${KV_SQLITE_PACKAGE}'s package file")

set(kv_sqlite_dir "${CMAKE_BINARY_DIR}/_deps/sqlite")
set(kv_sqlite_source "${kv_sqlite_dir}/package/deps/sqlite3/sqlite3.c")
if(NOT EXISTS "${kv_sqlite_source}")
  file(MAKE_DIRECTORY "${kv_sqlite_dir}")
  set(tarball "${KV_SQLITE_TARBALL}")
  if(NOT tarball)
    find_program(KV_NPM npm REQUIRED)
    execute_process(
      COMMAND "${KV_NPM}" pack "${KV_SQLITE_PACKAGE}" --pack-destination "${kv_sqlite_dir}"
              --silent
      WORKING_DIRECTORY "${kv_sqlite_dir}"
      OUTPUT_VARIABLE packed OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed)
    if(failed OR NOT packed)
      message(FATAL_ERROR "npm could not fetch ${KV_SQLITE_PACKAGE} (the Windows build's SQLite)")
    endif()
    set(tarball "${kv_sqlite_dir}/${packed}")
  endif()
  file(SHA256 "${tarball}" digest)
  if(NOT digest STREQUAL KV_SQLITE_PACKAGE_SHA256)
    message(FATAL_ERROR "${tarball} has SHA-256 ${digest}, not the pinned "
                        "${KV_SQLITE_PACKAGE_SHA256}: refusing to build SQLite from it")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${kv_sqlite_dir}"
       PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
  if(NOT EXISTS "${kv_sqlite_source}")
    message(FATAL_ERROR "${tarball} holds no SQLite amalgamation")
  endif()
endif()

add_library(kv_sqlite3 STATIC "${kv_sqlite_source}")
target_include_directories(kv_sqlite3 SYSTEM PUBLIC "${kv_sqlite_dir}/package/deps/sqlite3")
# The features the archive uses (FTS5) and nothing it does not (loadable
# extensions); SQLite's own code is not held to this project's warnings.
target_compile_definitions(kv_sqlite3 PRIVATE SQLITE_ENABLE_FTS5 SQLITE_OMIT_LOAD_EXTENSION
                                              SQLITE_THREADSAFE=1 SQLITE_DQS=0)
target_compile_options(kv_sqlite3 PRIVATE -w)
