/*
 * Stores opened results in an SQL database, on SQLite or PostgreSQL, and answers questions about
 * them. Adding runs in one transaction: the result row goes in first, then the rows that refer to
 * it, while node paths, folders, texts and files are looked up or inserted once and shared between
 * results by id. On SQLite a node text may be packed against an earlier text of its node, so
 * reading one may need two rows; bases_ keeps such base texts between calls and is emptied after a
 * rollback. Searches narrow the candidates in SQL, then match lines here.
 */
#include "archive/sql_archive.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <tuple>

#include "archive/schema.h"
#include "archive/text_packing.h"

namespace kv {
namespace {

// SummaryOf reads these columns by position, so a column added, removed or moved here must change
// there too. The query that uses the list has to name results as r. The last column is a count, 0
// or 1 because result_files has one row a result, and tells whether the bytes are kept without
// reading them.
constexpr char kSummaryColumns[] =
    "r.id, r.digest, r.source_path, r.kv_size, r.computer, r.user_name, r.domain, r.run_time, "
    "r.variant, r.ended, r.windows_name, r.windows_version, r.bitness, r.memory, "
    "(SELECT count(*) FROM result_files f WHERE f.result_id = r.id AND f.kv IS NOT NULL)";

// Values arrive as optional text whatever their SQL type. NULL, empty text, text that does not
// start with a number and a number out of range all give 0, so a caller cannot tell these from a
// stored 0.
int64_t ToInt(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  try {
    return std::stoll(*text);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string ToText(const std::optional<std::string>& text) { return text.value_or(""); }

// The row must have the fifteen columns of kSummaryColumns in their order, from 0 to 14; nothing
// checks its length.
ResultSummary SummaryOf(const SqlRow& row) {
  ResultSummary summary;
  summary.id = ToInt(row[0]);
  summary.digest = ToText(row[1]);
  summary.source_path = ToText(row[2]);
  summary.kv_size = ToInt(row[3]);
  ResultFacts& facts = summary.facts;
  facts.computer = ToText(row[4]);
  facts.user = ToText(row[5]);
  facts.domain = ToText(row[6]);
  facts.run_time = ToText(row[7]);
  facts.variant = ToText(row[8]);
  facts.ended = ToText(row[9]);
  facts.windows_name = ToText(row[10]);
  facts.windows_version = ToText(row[11]);
  facts.bitness = static_cast<int>(ToInt(row[12]));
  facts.memory = ToText(row[13]);
  summary.kv_kept = ToInt(row[14]) > 0;
  return summary;
}

// The time now in UTC as "YYYY-MM-DD HH:MM:SS".
std::string NowText() {
  using namespace std::chrono;
  // Seconds are floored before the day is taken off, so what is left is a whole number of seconds
  // within that day and splits cleanly into hours, minutes and seconds.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// A date alone as the upper bound covers the whole day.
std::string UpperBound(const std::string& until) {
  // Times are compared as text, where "2024-03-05 10:00:00" sorts after "2024-03-05" and would
  // fall outside the bound. Ten characters is the length of a date alone; a longer bound, which
  // already names a time, is used as given.
  return until.size() == 10 ? until + " 23:59:59" : until;
}

// Whether code point c is one the full-text index's tokenizer (unicode61)
// surely takes as part of a word: ASCII letters and digits, Latin letters
// with marks, Greek and Cyrillic letters. Others may be either.
bool SurelyWordCharacter(uint32_t c) {
  // The range check comes first because isalnum is defined only for values that fit an unsigned
  // char.
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the Latin letters but
  // are not letters.
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x3FF) ||
         (c >= 0x400 && c <= 0x52F);
}

// The FTS5 query for the texts that may hold text: each of its words, the
// last one as a prefix. The index keeps no positions, so this only narrows
// the texts to read; their lines are matched as they are read. A word with
// a character the tokenizer may split at is left out (fewer words find more
// texts, never fewer). Empty when no word is left.
std::string WordsQuery(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool usable = true;
  // Ends the word being gathered and makes the state ready for the next one. An unusable word is
  // dropped here whole, and the mark must be reset or it would spoil the words that follow.
  const auto close = [&] {
    if (!word.empty() && usable) words.push_back(word);
    word.clear();
    usable = true;
  };
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the UTF-8 character has. For the bytes D0 AF the length
    // is 2, the mask 0x7F >> 2 is 0x1F, and the code point becomes 0x10 << 6 | 0x2F = 0x42F. A
    // stray continuation byte counts as one character of 0x80 to 0xBF, which makes its word
    // unusable; a character cut off at the end of the text is read as far as it goes.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    // Only ASCII characters other than letters and digits end a word. A doubtful character above
    // ASCII stays inside and spoils everything up to the next ASCII separator, because it is
    // unknown where the tokenizer would split there.
    if (c < 0x80 && !SurelyWordCharacter(c)) {
      close();
    } else {
      if (!SurelyWordCharacter(c)) usable = false;
      word.append(text, i, length);
    }
    i += length;
  }
  // The last word may go on in the text unless the text ends after it.
  const bool last_open = !word.empty() && usable;
  // last_open has to be taken before this call, which clears both word and usable.
  close();
  std::string query;
  for (size_t i = 0; i < words.size(); ++i) {
    // The words need no escaping inside the quotes, since an ASCII quote mark always ends a word
    // and so is never part of one. The text "kv 8.3 setup" becomes "kv" AND "8" AND "3" AND
    // "setup" *, and with a blank at its end the same without the star.
    query += (i == 0 ? "\"" : " AND \"") + words[i] + "\"";
    if (i + 1 == words.size() && last_open) query += " *";
  }
  return query;
}

// text for LIKE, its wildcards taken literally (ESCAPE '!').
std::string LikePattern(const std::string& text) {
  // The percent signs at both ends let the text stand anywhere in the body. "50%_a" becomes
  // "%50!%!_a%"; the escape character itself is escaped too, or a "!" in the text would swallow
  // the character after it.
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '!') pattern += '!';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace

// The statement goes to the engine as it stands: the @...@ placeholders of EngineSql are not
// replaced here, so the SQL in this class must be valid on both engines or chosen by engine
// beforehand. Parameters are given in the order of the question marks.
Status SqlArchive::Run(const std::string& portable, const std::vector<SqlValue>& params,
                       std::vector<SqlRow>* rows) {
  return db_->Query(portable, params, rows);
}

// A failed read gives 0 as well, the same answer as for a database without the archive's tables.
int SqlArchive::SchemaVersion() {
  int version = 0;
  return ReadSchemaVersion(*db_, &version).ok() ? version : 0;
}

// Wraps AddLocked in a transaction, so a result is stored whole or not at all. A failed commit is
// rolled back like a failed insert. AddLocked may have set *outcome and *id before a later step
// failed, so they mean something only when the returned status is OK.
Status SqlArchive::Add(const ArchivedResult& result, AddOutcome* outcome, int64_t* id) {
  if (Status begun = db_->Begin(); !begun.ok()) return begun;
  Status added = AddLocked(result, outcome, id);
  if (added.ok()) added = db_->Commit();
  if (!added.ok()) {
    db_->Rollback();
    // Texts of the undone transaction may have been taken as bases.
    bases_.clear();
  }
  return added;
}

// Gives the id of value in table, storing it first when it is new. Inserting with DO NOTHING and
// then selecting works alike for a new value, an old one and one another writer has just stored;
// it relies on the column being UNIQUE. The table and column names are pasted into the SQL, so
// they must be constants of the program; only the value is bound. One known map serves one table,
// as its key is the value alone.
Status SqlArchive::InternId(const std::string& table, const std::string& column,
                            const std::string& value, std::map<std::string, int64_t>* known,
                            int64_t* id) {
  if (auto found = known->find(value); found != known->end()) {
    *id = found->second;
    return Status::OK();
  }
  if (Status put = Run("INSERT INTO " + table + " (" + column + ") VALUES (?) ON CONFLICT (" +
                           column + ") DO NOTHING",
                       {SqlValue::Text(value)});
      !put.ok())
    return put;
  std::vector<SqlRow> rows;
  if (Status read = Run("SELECT id FROM " + table + " WHERE " + column + " = ?",
                        {SqlValue::Text(value)}, &rows);
      !read.ok())
    return read;
  if (rows.empty()) return Status::IOError("\"" + value + "\" was not stored in " + table);
  *id = ToInt(rows[0][0]);
  known->emplace(value, *id);
  return Status::OK();
}

// Successive results of a computer tend to pack many texts on the same bases, so a base is
// unpacked once and then kept in bases_ beyond the current transaction. A base that fails to read
// is not remembered.
Status SqlArchive::BaseText(int64_t base_id, std::string* body) {
  if (auto found = bases_.find(base_id); found != bases_.end()) {
    *body = found->second;
    return Status::OK();
  }
  if (Status read = ReadText(base_id, body); !read.ok()) return read;
  bases_.emplace(base_id, *body);
  return Status::OK();
}

// Gives the id of the stored text equal to body, or stores it. The row of node_id must already
// exist in node_names, because the text it is packed on is read from there and may be set there.
// When an equal text is already stored, the node's base is left as it was, so a node's base is the
// first text newly stored for it, not necessarily the first it ever showed.
Status SqlArchive::TextId(int64_t node_id, const std::string& body,
                          std::map<std::string, int64_t>* known, int64_t* id) {
  const std::string digest = TextDigest(body);
  if (auto found = known->find(digest); found != known->end()) {
    *id = found->second;
    return Status::OK();
  }
  const bool sqlite = db_->engine() == SqlDatabase::Engine::kSqlite;
  // Texts with equal digests are compared: two different texts that share
  // a digest (which can be made on purpose) are both kept, the second under
  // the digest with ":1" (":2"...) after it.
  for (int other = 0;;) {
    const std::string key = other == 0 ? digest : digest + ":" + std::to_string(other);
    std::vector<SqlRow> rows;
    if (Status read = Run("SELECT id FROM texts WHERE digest = ?", {SqlValue::Text(key)}, &rows);
        !read.ok())
      return read;
    if (!rows.empty()) {
      std::string stored;
      if (Status read = ReadText(ToInt(rows[0][0]), &stored); !read.ok()) return read;
      // Equality is judged on the unpacked text, as the stored bytes depend on the base that was
      // at hand when the text was packed.
      if (stored == body) {
        *id = ToInt(rows[0][0]);
        known->emplace(digest, *id);
        return Status::OK();
      }
      // The next turn tries the next key: after "D" is taken by another text come "D:1", then
      // "D:2", until an equal text or a free key is found.
      ++other;
      continue;
    }
    // A new text: on SQLite deflated, on its node's first text when the node
    // has one.
    TextPacking packing = TextPacking::kPlain;
    std::string packed;
    std::optional<int64_t> base_id;
    if (sqlite) {
      if (Status read = Run("SELECT base_text_id FROM node_names WHERE id = ?",
                            {SqlValue::Integer(node_id)}, &rows);
          !read.ok())
        return read;
      std::string base;
      if (!rows.empty() && rows[0][0]) {
        base_id = ToInt(rows[0][0]);
        if (Status read = BaseText(*base_id, &base); !read.ok()) return read;
      }
      // PackText picks the form. When it does not use the base, base_id is dropped, so that a row
      // names a base only if unpacking needs it. With no base known yet, base is empty.
      packing = PackText(body, &packed, base);
      if (packing != TextPacking::kDeflatedOnBase && packing != TextPacking::kPiecesOnBase)
        base_id.reset();
    }
    // rows may still hold the row of base_text_id, while the check after the insert takes an empty
    // rows to mean that nothing was inserted.
    rows.clear();
    if (Status put = Run("INSERT INTO texts (digest, packed, body, base_id) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT (digest) DO NOTHING RETURNING id",
                         {SqlValue::Text(key), SqlValue::Integer(static_cast<int>(packing)),
                          packing == TextPacking::kPlain ? SqlValue::Text(body)
                                                         : SqlValue::Blob(std::move(packed)),
                          base_id ? SqlValue::Integer(*base_id) : SqlValue::Null()},
                         &rows);
        !put.ok())
      return put;
    // Another writer stored the same digest first: look again.
    if (rows.empty()) continue;
    *id = ToInt(rows[0][0]);
    known->emplace(digest, *id);
    if (!sqlite) return Status::OK();
    // A new text enters the full-text index (PostgreSQL's indexes keep
    // themselves); the node's first text becomes the base of its later ones.
    if (Status indexed = Run("INSERT INTO texts_fts (rowid, body) VALUES (?, ?)",
                             {SqlValue::Integer(*id), SqlValue::Text(body)});
        !indexed.ok())
      return indexed;
    // A text packed on a base never becomes a base itself, which keeps the chain one step long, as
    // ReadText and the nodes view join just one base. If text 40 is the first stored for a node,
    // base_text_id becomes 40; a later text 55 gets base_id 40 and the node keeps 40. The IS NULL
    // condition also keeps 40 when a later text was stored without using it.
    if (base_id) return Status::OK();
    return Run("UPDATE node_names SET base_text_id = ? WHERE id = ? AND base_text_id IS NULL",
               {SqlValue::Integer(*id), SqlValue::Integer(node_id)});
  }
}

// Finds or stores a file by its six columns together, since the same name or MD5 may occur with
// another date, version or folder. folder_id must come from the folders table beforehand.
Status SqlArchive::FileId(const InventoryEntry& row, int64_t folder_id,
                          std::map<std::string, int64_t>* known, int64_t* id) {
  std::string key;
  // The zero character after each part keeps neighbours apart: without it "AB" with "C" and "A"
  // with "BC" would make the same key and one file would get the other's id.
  for (const std::string* part : {&row.md5, &row.name, &row.date, &row.version})
    key += *part + '\0';
  key += std::to_string(row.size) + '\0' + std::to_string(folder_id);
  if (auto found = known->find(key); found != known->end()) {
    *id = found->second;
    return Status::OK();
  }
  // The same list is bound to the insert and to the select after it, so both statements must name
  // the columns in this order.
  const std::vector<SqlValue> values = {SqlValue::Text(row.md5),      SqlValue::Text(row.name),
                                        SqlValue::Integer(folder_id), SqlValue::Integer(row.size),
                                        SqlValue::Text(row.date),     SqlValue::Text(row.version)};
  if (Status put = Run(
          "INSERT INTO files (md5, name, folder_id, size, date, version) VALUES (?, ?, ?, ?, ?, ?) "
          "ON CONFLICT (md5, name, folder_id, size, date, version) DO NOTHING",
          values);
      !put.ok())
    return put;
  std::vector<SqlRow> rows;
  if (Status read =
          Run("SELECT id FROM files WHERE md5 = ? AND name = ? AND folder_id = ? AND size = ? AND "
              "date = ? AND version = ?",
              values, &rows);
      !read.ok())
    return read;
  if (rows.empty()) return Status::IOError("the file " + row.name + " was not stored");
  *id = ToInt(rows[0][0]);
  known->emplace(key, *id);
  return Status::OK();
}

// Runs inside the transaction opened by Add. RETURNING gives a row only when the insert happened,
// so an empty answer means the digest is already there; then nothing else is written and the
// caller gets the old id. The results row must precede the others, which refer to its id.
Status SqlArchive::AddLocked(const ArchivedResult& result, AddOutcome* outcome, int64_t* id) {
  const ResultFacts& f = result.facts;
  std::vector<SqlRow> rows;
  // A result archived before (by this process or another) is left as it is.
  Status put = Run(
      "INSERT INTO results (digest, computer, user_name, domain, run_time, variant, ended, "
      "windows_name, windows_version, bitness, memory, source_path, kv_size, added_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (digest) DO NOTHING "
      "RETURNING id",
      {SqlValue::Text(result.digest), SqlValue::Text(f.computer), SqlValue::Text(f.user),
       SqlValue::Text(f.domain), SqlValue::Text(f.run_time), SqlValue::Text(f.variant),
       SqlValue::Text(f.ended), SqlValue::Text(f.windows_name), SqlValue::Text(f.windows_version),
       SqlValue::Integer(f.bitness), SqlValue::Text(f.memory), SqlValue::Text(result.source_path),
       SqlValue::Integer(result.kv_size), SqlValue::Text(NowText())},
      &rows);
  if (!put.ok()) return put;
  if (rows.empty()) {
    if (Status read =
            Run("SELECT id FROM results WHERE digest = ?", {SqlValue::Text(result.digest)}, &rows);
        !read.ok())
      return read;
    if (rows.empty()) return Status::IOError("the result " + result.digest + " vanished");
    *id = ToInt(rows[0][0]);
    *outcome = AddOutcome::kAlreadyThere;
    return Status::OK();
  }
  *id = ToInt(rows[0][0]);
  *outcome = AddOutcome::kStored;
  const SqlValue result_id = SqlValue::Integer(*id);

  // A result whose bytes are not kept still gets its row, with NULL in kv. kv_size in results is
  // stored separately and does not tell whether the bytes are there.
  if (Status put_kv =
          Run("INSERT INTO result_files (result_id, kv) VALUES (?, ?)",
              {result_id, result.kv.empty() ? SqlValue::Null() : SqlValue::Blob(result.kv)});
      !put_kv.ok())
    return put_kv;
  // The lower-case keys are made by text_ rather than by SQL, as SQLite's own lower() changes only
  // ASCII letters. List and Versions lower the wanted product by the same function, so both sides
  // have to stay in step.
  for (const ProductFound& p : result.products) {
    if (Status done = Run(
            "INSERT INTO products (result_id, name, registry_key, version, "
            "file_version, folder, name_key, registry_key_key) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {result_id, SqlValue::Text(p.name), SqlValue::Text(p.registry_key),
             SqlValue::Text(p.version), SqlValue::Text(p.file_version), SqlValue::Text(p.folder),
             SqlValue::Text(text_.ToLower(p.name)), SqlValue::Text(text_.ToLower(p.registry_key))});
        !done.ok())
      return done;
  }
  for (const HotFixRow& h : result.hotfixes) {
    if (Status done = Run(
            "INSERT INTO hotfixes (result_id, file, folder, label) VALUES (?, ?, ?, ?)",
            {result_id, SqlValue::Text(h.file), SqlValue::Text(h.folder), SqlValue::Text(h.label)});
        !done.ok())
      return done;
  }
  // Ids found in this transaction: a path, text or file met twice is
  // looked up once.
  std::map<std::string, int64_t> node_ids, text_ids, folders, file_ids;
  // The order matters within a turn: the path gets its number first, because TextId looks up and
  // sets the base text under that number.
  for (const NodeText& n : result.nodes) {
    int64_t node_id = 0, text_id = 0;
    if (Status got = InternId("node_names", "path", n.node, &node_ids, &node_id); !got.ok())
      return got;
    if (Status got = TextId(node_id, n.body, &text_ids, &text_id); !got.ok()) return got;
    // A path met twice in one result (no catalogue has one) keeps its first
    // text.
    if (Status done = Run("INSERT INTO result_nodes (result_id, node_id, text_id) VALUES (?, ?, ?) "
                          "ON CONFLICT (result_id, node_id) DO NOTHING",
                          {result_id, SqlValue::Integer(node_id), SqlValue::Integer(text_id)});
        !done.ok())
      return done;
  }
  for (const InventoryEntry& row : result.inventory) {
    int64_t folder_id = 0, file_id = 0;
    if (Status got = InternId("folders", "path", row.folder, &folders, &folder_id); !got.ok())
      return got;
    if (Status got = FileId(row, folder_id, &file_ids, &file_id); !got.ok()) return got;
    if (Status done =
            // A file an inventory lists twice, alike in every column, is kept
            // once.
        Run("INSERT INTO inventory_rows (result_id, node_index, file_id) VALUES (?, ?, ?) "
            "ON CONFLICT (result_id, node_index, file_id) DO NOTHING",
            {result_id, SqlValue::Integer(row.node_index), SqlValue::Integer(file_id)});
        !done.ok())
      return done;
  }
  return Status::OK();
}

// Filters left empty do not restrict the list, and those given must all hold. Results come oldest
// first and are appended to *out, which is not cleared.
Status SqlArchive::List(const ListFilter& filter, std::vector<ResultSummary>* out) {
  // The condition that is always true lets each filter add its part with AND, whichever comes
  // first. Parameters must be pushed in the order in which their question marks are added.
  std::string sql = std::string("SELECT ") + kSummaryColumns + " FROM results r WHERE 1 = 1";
  std::vector<SqlValue> params;
  if (!filter.computer.empty()) {
    sql += " AND lower(r.computer) = lower(?)";
    params.push_back(SqlValue::Text(filter.computer));
  }
  if (!filter.product.empty()) {
    // EXISTS rather than a join, so a result with several matching products is listed once. The
    // product may be given by its name or by its registry key, hence the same value twice.
    sql +=
        " AND EXISTS (SELECT 1 FROM products p WHERE p.result_id = r.id AND "
        "(p.name_key = ? OR p.registry_key_key = ?))";
    params.push_back(SqlValue::Text(text_.ToLower(filter.product)));
    params.push_back(SqlValue::Text(text_.ToLower(filter.product)));
  }
  if (!filter.since.empty()) {
    // The lower bound needs no completing: a date alone sorts before every time of that day.
    sql += " AND r.run_time >= ?";
    params.push_back(SqlValue::Text(filter.since));
  }
  if (!filter.until.empty()) {
    sql += " AND r.run_time <= ?";
    params.push_back(SqlValue::Text(UpperBound(filter.until)));
  }
  sql += " ORDER BY r.run_time, r.id";
  std::vector<SqlRow> rows;
  if (Status read = Run(sql, params, &rows); !read.ok()) return read;
  for (const SqlRow& row : rows) out->push_back(SummaryOf(row));
  return Status::OK();
}

Status SqlArchive::Get(int64_t id, ResultSummary* out) {
  std::vector<SqlRow> rows;
  if (Status read = Run(std::string("SELECT ") + kSummaryColumns + " FROM results r WHERE r.id = ?",
                        {SqlValue::Integer(id)}, &rows);
      !read.ok())
    return read;
  if (rows.empty())
    return Status::NotFound("no archived result has the number " + std::to_string(id));
  *out = SummaryOf(rows[0]);
  return Status::OK();
}

// An unknown result and one archived without its bytes give the same NotFound.
Status SqlArchive::ReadKv(int64_t id, std::string* bytes) {
  std::vector<SqlRow> rows;
  if (Status read = Run("SELECT kv FROM result_files WHERE result_id = ? AND kv IS NOT NULL",
                        {SqlValue::Integer(id)}, &rows);
      !read.ok())
    return read;
  if (rows.empty() || !rows[0][0])
    return Status::NotFound("the archive keeps no copy of result " + std::to_string(id));
  *bytes = *rows[0][0];
  return Status::OK();
}

// Works in two steps: SQL names the nodes whose text may match, then the lines of those texts are
// compared in lower case. As matching goes line by line, a text to find that contains a line break
// finds nothing. node, when given, keeps the paths that contain it in any case. Found lines keep
// their own spelling and are appended to *out by run time, result and node.
Status SqlArchive::Find(const std::string& text, const std::string& node,
                        std::vector<FoundLine>* out) {
  if (text.empty()) return Status::InvalidArgument("the text to find is empty");
  const bool sqlite = db_->engine() == SqlDatabase::Engine::kSqlite;
  // The texts that may hold text, by the full-text index; each result's
  // node that shows one of them.
  std::string sql =
      "SELECT rn.result_id, r.computer, r.run_time, nn.path, rn.text_id FROM result_nodes rn "
      "JOIN results r ON r.id = rn.result_id JOIN node_names nn ON nn.id = rn.node_id "
      "WHERE rn.text_id IN (";
  std::vector<SqlValue> params;
  const std::string words = sqlite ? WordsQuery(text) : "";
  if (!words.empty()) {
    sql += "SELECT rowid FROM texts_fts WHERE texts_fts MATCH ?";
    params.push_back(SqlValue::Text(words));
  } else if (sqlite) {
    // Without a word the index cannot help: every text is read.
    sql += "SELECT id FROM texts";
  } else {
    // The trigram index serves this on PostgreSQL.
    sql += "SELECT id FROM texts WHERE body ILIKE ? ESCAPE '!'";
    params.push_back(SqlValue::Text(LikePattern(text)));
  }
  sql += ") ORDER BY r.run_time, r.id, rn.node_id";
  std::vector<SqlRow> rows;
  if (Status read = Run(sql, params, &rows); !read.ok()) return read;
  const std::string wanted = text_.ToLower(text);
  const std::string wanted_node = text_.ToLower(node);
  // The lines of each text holding text, found once however many results
  // show it.
  std::map<int64_t, std::vector<std::string>> lines_of;
  for (const SqlRow& row : rows) {
    const std::string path = ToText(row[3]);
    // Checked before the text is read, so that nodes left out cost no unpacking.
    if (!node.empty() && text_.ToLower(path).find(wanted_node) == std::string::npos) continue;
    const int64_t text_id = ToInt(row[4]);
    // A text without a matching line keeps its empty list here, so it too is read only once.
    auto [lines, added] = lines_of.try_emplace(text_id);
    if (added) {
      std::string body;
      if (Status read = ReadText(text_id, &body); !read.ok()) return read;
      // The bound includes body.size() so that the part after a final line break is looked at as a
      // line as well. For "a\nb" start goes 0, 2, 4 and the lines are "a" and "b".
      for (size_t start = 0; start <= body.size();) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        if (text_.ToLower(line).find(wanted) != std::string::npos)
          lines->second.push_back(std::move(line));
        start = end + 1;
      }
    }
    for (const std::string& line : lines->second)
      out->push_back({ToInt(row[0]), ToText(row[1]), ToText(row[2]), path, line});
  }
  return Status::OK();
}

// Fetches the text and its base in one query. For a text without a base the left join gives NULLs,
// which reach StoredText as 0 and an empty string.
Status SqlArchive::ReadText(int64_t text_id, std::string* body) {
  std::vector<SqlRow> rows;
  if (Status read = Run("SELECT t.packed, t.body, b.packed, b.body FROM texts t "
                        "LEFT JOIN texts b ON b.id = t.base_id WHERE t.id = ?",
                        {SqlValue::Integer(text_id)}, &rows);
      !read.ok())
    return read;
  if (rows.empty()) return Status::Corruption("the archive lost text " + std::to_string(text_id));
  const SqlRow& row = rows[0];
  return StoredText(static_cast<int>(ToInt(row[0])), ToText(row[1]),
                    static_cast<int>(ToInt(row[2])), ToText(row[3]), body);
}

// Since equal bodies share one row in texts, equal ids in two results mean that the node reads the
// same in both, and no text has to be unpacked to see it. Entries already in *texts stay unless a
// path of this result replaces them.
Status SqlArchive::NodeTexts(int64_t result_id, std::map<std::string, int64_t>* texts) {
  std::vector<SqlRow> rows;
  if (Status read = Run("SELECT nn.path, rn.text_id FROM result_nodes rn JOIN node_names nn ON "
                        "nn.id = rn.node_id WHERE rn.result_id = ?",
                        {SqlValue::Integer(result_id)}, &rows);
      !read.ok())
    return read;
  for (const SqlRow& row : rows) (*texts)[ToText(row[0])] = ToInt(row[1]);
  return Status::OK();
}

// *found tells a comparison that was kept from one never stored: a kept one without changes has
// *found true and *changed empty.
Status SqlArchive::GetChanges(int64_t result_id, int64_t previous_id, bool* found,
                              std::vector<std::string>* changed) {
  std::vector<SqlRow> rows;
  if (Status read =
          Run("SELECT changed FROM result_changes WHERE result_id = ? AND previous_id = ?",
              {SqlValue::Integer(result_id), SqlValue::Integer(previous_id)}, &rows);
      !read.ok())
    return read;
  *found = !rows.empty();
  changed->clear();
  if (!*found) return Status::OK();
  const std::string kept = ToText(rows[0][0]);
  // "#" and the nodes' numbers in node_names; before schema 4 the names
  // themselves, one a line.
  const bool numbers = kept.starts_with('#');
  const char separator = numbers ? ' ' : '\n';
  // "#12 40" starts at 1, gives "12", goes on at 4 and gives "40"; "#" alone gives nothing.
  for (size_t start = numbers ? 1 : 0; start < kept.size();) {
    size_t end = kept.find(separator, start);
    if (end == std::string::npos) end = kept.size();
    changed->push_back(kept.substr(start, end - start));
    start = end + 1;
  }
  if (!numbers) return Status::OK();
  // Each number is replaced in place by its path, so the order of the stored list is kept.
  for (std::string& name : *changed) {
    rows.clear();
    if (Status read = Run("SELECT path FROM node_names WHERE id = ?",
                          {SqlValue::Integer(ToInt(name))}, &rows);
        !read.ok())
      return read;
    if (rows.empty()) return Status::Corruption("the archive lost node " + name);
    name = ToText(rows[0][0]);
  }
  return Status::OK();
}

// Writes the form GetChanges reads: nodes 12 and 40 become "#12 40", and an empty list becomes
// "#", which records that nothing changed. A path not yet in node_names is added there.
Status SqlArchive::PutChanges(int64_t result_id, int64_t previous_id,
                              const std::vector<std::string>& changed) {
  // The nodes by their numbers: a node's path is kept once.
  std::map<std::string, int64_t> known;
  std::string numbers = "#";
  for (const std::string& name : changed) {
    int64_t id = 0;
    if (Status got = InternId("node_names", "path", name, &known, &id); !got.ok()) return got;
    numbers += (numbers.size() == 1 ? "" : " ") + std::to_string(id);
  }
  // Two processes may find the same changes at once: the first one stays.
  return Run(
      "INSERT INTO result_changes (result_id, previous_id, changed) VALUES (?, ?, ?) "
      "ON CONFLICT (result_id, previous_id) DO NOTHING",
      {SqlValue::Integer(result_id), SqlValue::Integer(previous_id), SqlValue::Text(numbers)});
}

// Counts how many computers have each version of a product, given by name or registry key. Only
// results that list the product are looked at, so a computer's latest is the latest among those.
Status SqlArchive::Versions(const std::string& product, std::vector<VersionUse>* out) {
  std::vector<SqlRow> rows;
  const std::string key = text_.ToLower(product);
  if (Status read = Run(
          "SELECT p.name, p.version, p.file_version, r.id, r.computer, r.run_time FROM products p "
          "JOIN results r ON r.id = p.result_id WHERE p.name_key = ? OR p.registry_key_key = ? "
          "ORDER BY r.run_time, r.id",
          {SqlValue::Text(key), SqlValue::Text(key)}, &rows);
      !read.ok())
    return read;
  // Each computer counts with its latest result: rows come oldest first.
  std::map<std::string, const SqlRow*> latest;
  // Later rows overwrite earlier ones, so the ORDER BY above is what makes the last one win. The
  // map points into rows, which must not change until the loop below is done.
  for (const SqlRow& row : rows) latest[text_.ToLower(ToText(row[4]))] = &row;
  std::map<std::tuple<std::string, std::string, std::string>, VersionUse> uses;
  for (const auto& [computer, row] : latest) {
    // Name, version and file version together make one group, and *out is filled in the order of
    // that key.
    VersionUse& use = uses[{ToText((*row)[0]), ToText((*row)[1]), ToText((*row)[2])}];
    use.product = ToText((*row)[0]);
    use.version = ToText((*row)[1]);
    use.file_version = ToText((*row)[2]);
    ++use.computers;
    const std::string run_time = ToText((*row)[5]);
    // The computers come in the order of their names, not of time, so the newest result of a group
    // has to be searched for; at equal times the higher id wins. A latest_result of 0 means none
    // was taken yet, which works because the database numbers results from 1.
    if (use.latest_result == 0 || run_time > use.latest_run_time ||
        (run_time == use.latest_run_time && ToInt((*row)[3]) > use.latest_result)) {
      use.latest_result = ToInt((*row)[3]);
      use.latest_run_time = run_time;
      use.latest_computer = ToText((*row)[4]);
    }
  }
  for (auto& [version, use] : uses) out->push_back(use);
  return Status::OK();
}

// The argument is tried both as a name and as an MD5. Only the argument is raised to upper case
// for the MD5, so stored sums match when they are in upper case. A file listed by two inventories
// of one result comes out twice.
Status SqlArchive::FindFile(const std::string& name_or_md5, std::vector<FileHolding>* out) {
  std::vector<SqlRow> rows;
  if (Status read = Run(
          "SELECT i.result_id, r.computer, r.run_time, f.name, f.size, f.version, f.md5, d.path "
          "FROM files f JOIN inventory_rows i ON i.file_id = f.id "
          "JOIN results r ON r.id = i.result_id JOIN folders d ON d.id = f.folder_id "
          "WHERE lower(f.name) = lower(?) OR f.md5 = upper(?) ORDER BY r.run_time, r.id, d.path",
          {SqlValue::Text(name_or_md5), SqlValue::Text(name_or_md5)}, &rows);
      !read.ok())
    return read;
  for (const SqlRow& row : rows) {
    out->push_back({ToInt(row[0]), ToText(row[1]), ToText(row[2]), ToText(row[3]), ToInt(row[4]),
                    ToText(row[5]), ToText(row[6]), ToText(row[7])});
  }
  return Status::OK();
}

Status SqlArchive::Select(const std::string& sql, std::vector<SqlRow>* rows) {
  // Temporary views last as long as the connection, so they are made once, and the flag is set
  // only on success so that a failure is tried again. They are made before the read-only part
  // begins; inside it the ROLLBACK on PostgreSQL would take them away again.
  if (!rule_views_made_) {
    if (Status made = CreateRuleViews(*db_); !made.ok()) return made;
    rule_views_made_ = true;
  }
  // The statement comes from a rule file: whatever it says, it must not
  // change the archive.
  const bool sqlite = db_->engine() == SqlDatabase::Engine::kSqlite;
  if (Status begun = db_->Execute(sqlite ? "PRAGMA query_only = 1" : "BEGIN READ ONLY");
      !begun.ok())
    return begun;
  Status read = db_->Query(sql, {}, rows);
  // Runs even when the query failed: otherwise the connection would stay read-only on SQLite, or
  // inside an open transaction on PostgreSQL, and the next Add would fail. The query's own error
  // is the one returned when both fail.
  const Status ended = db_->Execute(sqlite ? "PRAGMA query_only = 0" : "ROLLBACK");
  if (read.ok() && !ended.ok()) read = ended;
  return read;
}

}  // namespace kv
