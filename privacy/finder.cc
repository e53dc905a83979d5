#include "privacy/finder.h"

#include <algorithm>

#include "platform/utf.h"

namespace kv::privacy {
namespace {

unsigned char Byte(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }
bool IsAsciiLetter(char c) { return Lower(c) >= 'a' && Lower(c) <= 'z'; }
// A character of a word: Latin letters, digits, '_' and every byte of a
// non-ASCII UTF-8 character (Cyrillic letters). A table, as every byte of
// every text is asked.
constexpr std::array<bool, 256> kWordBytes = [] {
  std::array<bool, 256> word{};
  for (int b = 0; b < 256; ++b) {
    word[b] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
              b == '_' || b >= 0x80;
  }
  return word;
}();
bool IsWordByte(char c) { return kWordBytes[static_cast<unsigned char>(c)]; }

bool WordBefore(std::string_view text, size_t i) { return i > 0 && IsWordByte(text[i - 1]); }
bool WordAt(std::string_view text, size_t i) { return i < text.size() && IsWordByte(text[i]); }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (Lower(text[at + k]) != Lower(prefix[k])) return false;
  }
  return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Whether the word before position i (over blanks, '=', ':' and quotes)
// ends in "version" or is another word that says a version follows.
bool AfterVersionWord(std::string_view text, size_t i) {
  const size_t limit = i > 64 ? i - 64 : 0;
  size_t end = i;
  while (end > limit &&
         std::string_view(" \t=:\"'").find(text[end - 1]) != std::string_view::npos) {
    --end;
  }
  size_t begin = end;
  while (begin > limit && IsWordByte(text[begin - 1])) --begin;
  std::string word(text.substr(begin, end - begin));
  for (char& c : word) c = Lower(c);
  if (word.ends_with("version") || word.ends_with("версия") || word.ends_with("версии"))
    return true;
  return word == "ver" || word == "v" || word == "build";
}

// The line that holds position i, up to i: at most kLookBack bytes, after
// the last line end or RTF paragraph mark.
constexpr size_t kLookBack = 120;
std::string_view LineBefore(std::string_view text, size_t i) {
  const size_t from = i > kLookBack ? i - kLookBack : 0;
  std::string_view line = text.substr(from, i - from);
  if (const size_t newline = line.rfind('\n'); newline != std::string_view::npos) {
    line.remove_prefix(newline + 1);
  }
  if (const size_t par = line.rfind("\\par"); par != std::string_view::npos) {
    line.remove_prefix(par + 4);
  }
  return line;
}

// Whether [i, k) is a whole cell of a table: tab-separated, or between the
// \tab marks of an RTF line.
bool IsTableCell(std::string_view text, size_t i, size_t k) {
  const bool tab_before =
      (i > 0 && text[i - 1] == '\t') || (i >= 5 && text.substr(i - 5, 5) == "\\tab ");
  if (!tab_before) return false;
  const std::string_view after = text.substr(k);
  return after.empty() || after[0] == '\t' || after[0] == '\r' || after[0] == '\n' ||
         after.starts_with("\\tab") || after.starts_with("\\par") || after.starts_with("\\cell");
}

// Words that say an address follows on the line (as whole Latin words, or
// as parts of Russian ones).
const char* const kAddressWords[] = {"ip",  "ipv4", "address", "addr", "server",  "gateway",
                                     "dns", "dhcp", "wins",    "host", "proxy",   "route",
                                     "tcp", "udp",  "network", "ping", "tracert", "subnet"};
const char* const kAddressStems[] = {"адрес", "Адрес", "сервер", "Сервер", "шлюз",    "Шлюз",
                                     "узел",  "Узел",  "прокси", "Прокси", "маршрут", "Маршрут"};

bool AfterAddressWord(std::string_view line) {
  for (const char* stem : kAddressStems) {
    if (line.find(stem) != std::string_view::npos) return true;
  }
  for (size_t i = 0; i < line.size();) {
    if (!IsAsciiLetter(line[i])) {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < line.size() && (IsAsciiLetter(line[e]) || IsDigit(line[e]))) ++e;
    std::string word(line.substr(i, e - i));
    for (char& c : word) c = Lower(c);
    for (const char* address : kAddressWords) {
      if (word == address) return true;
    }
    i = e;
  }
  return false;
}

// A decimal octet 0..255 without leading zeros at text[*i]; moves *i past it.
bool ParseOctet(std::string_view text, size_t* i, int* value) {
  size_t k = *i;
  int v = 0;
  while (k < text.size() && IsDigit(text[k]) && k - *i < 3) v = v * 10 + (text[k++] - '0');
  const size_t digits = k - *i;
  if (digits == 0 || v > 255 || (digits > 1 && text[*i] == '0')) return false;
  if (k < text.size() && IsDigit(text[k])) return false;
  *i = k;
  *value = v;
  return true;
}

// An IPv4 address at i; *end past it.
bool ParseIpv4(std::string_view text, size_t i, size_t* end) {
  if (i > 0 && (IsWordByte(text[i - 1]) || text[i - 1] == '.')) return false;
  size_t k = i;
  int first = 0, second = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (k >= text.size() || text[k] != '.') return false;
      ++k;
    }
    int value = 0;
    if (!ParseOctet(text, &k, &value)) return false;
    if (part == 0) first = value;
    if (part == 1) second = value;
  }
  if (WordAt(text, k)) return false;
  if (k + 1 < text.size() && text[k] == '.' && IsDigit(text[k + 1])) return false;
  // 0.x (none), 127.x (loopback) and 255.x (masks) name no machine.
  if (first == 0 || first == 127 || first == 255) return false;
  if (AfterVersionWord(text, i)) return false;
  // A whole cell of a tab-separated table is a version column's.
  if (IsTableCell(text, i, k)) return false;
  // A private address is one whatever surrounds it; a dotted quad of other
  // numbers only where an address is meant: with a port, in a URL or UNC
  // path, or on a line that speaks of addresses.
  const bool is_private = first == 10 || (first == 172 && second >= 16 && second <= 31) ||
                          (first == 192 && second == 168) || (first == 169 && second == 254) ||
                          (first == 100 && second >= 64 && second <= 127);
  const bool with_port = k + 1 < text.size() && text[k] == ':' && IsDigit(text[k + 1]);
  const bool in_path =
      (i >= 2 && (text.substr(i - 2, 2) == "//" || text.substr(i - 2, 2) == "\\\\")) ||
      (i >= 1 && text[i - 1] == '@');
  if (!is_private && !with_port && !in_path && !AfterAddressWord(LineBefore(text, i))) return false;
  *end = k;
  return true;
}

// A MAC address at i (six or more hex pairs joined by '-' or ':', the
// longer runs being DHCP client ids that hold the MAC); *end past it.
bool ParseMac(std::string_view text, size_t i, size_t* end) {
  if (i > 0 && (IsWordByte(text[i - 1]) || text[i - 1] == '-' || text[i - 1] == ':')) return false;
  if (i + 2 >= text.size()) return false;
  const char separator = text[i + 2];
  if (separator != '-' && separator != ':') return false;
  size_t k = i;
  int pairs = 0;
  bool all_zero = true, all_f = true;
  while (k + 1 < text.size() && IsHex(text[k]) && IsHex(text[k + 1]) &&
         !(k + 2 < text.size() && IsHex(text[k + 2]))) {
    all_zero = all_zero && text[k] == '0' && text[k + 1] == '0';
    all_f = all_f && Lower(text[k]) == 'f' && Lower(text[k + 1]) == 'f';
    ++pairs;
    k += 2;
    if (k + 2 < text.size() && text[k] == separator && IsHex(text[k + 1])) {
      ++k;
    } else {
      break;
    }
  }
  if (pairs < 6 || WordAt(text, k) || all_zero || all_f) return false;
  *end = k;
  return true;
}

// An IPv6 address at i (eight groups, or fewer around one "::", with an
// optional %zone); *end past it. Loopback and unspecified are left.
bool ParseIpv6(std::string_view text, size_t i, size_t* end) {
  if (i > 0 && (IsWordByte(text[i - 1]) || text[i - 1] == ':' || text[i - 1] == '.')) return false;
  size_t k = i;
  int groups = 0;
  bool compressed = false;
  size_t first_group_length = 0;
  bool nonzero = false;
  if (text.substr(k, 2) == "::") {
    compressed = true;
    k += 2;
  }
  while (k < text.size()) {
    size_t digits = 0;
    while (k + digits < text.size() && IsHex(text[k + digits]) && digits < 5) ++digits;
    if (digits == 0 || digits > 4) break;
    for (size_t d = 0; d < digits; ++d) nonzero = nonzero || text[k + d] != '0';
    if (groups == 0 && !compressed) first_group_length = digits;
    ++groups;
    k += digits;
    if (text.substr(k, 2) == "::") {
      if (compressed) return false;
      compressed = true;
      k += 2;
    } else if (k + 1 < text.size() && text[k] == ':' && IsHex(text[k + 1])) {
      ++k;
    } else {
      break;
    }
  }
  if (groups == 0) return false;
  if (compressed ? groups > 7 : groups != 8) return false;
  if (compressed && groups < 3 && first_group_length != 4) return false;
  if (WordAt(text, k) || (k < text.size() && (text[k] == '.' || text[k] == ':'))) return false;
  // ::1 and :: name no machine.
  const std::string_view found = text.substr(i, k - i);
  if (found == "::1" || !nonzero) return false;
  if (k + 1 < text.size() && text[k] == '%' && IsDigit(text[k + 1])) {
    ++k;
    while (k < text.size() && IsDigit(text[k])) ++k;
  }
  *end = k;
  return true;
}

bool IsLocalPartByte(char c) {
  return IsAsciiLetter(c) || IsDigit(c) ||
         std::string_view("._%+-").find(c) != std::string_view::npos;
}

// An e-mail address around the '@' at at; [*begin, *end).
bool ParseEmail(std::string_view text, size_t at, size_t* begin, size_t* end) {
  // A local part has at most 64 characters.
  size_t b = at;
  while (b > 0 && at - b < 64 && IsLocalPartByte(text[b - 1])) --b;
  if (b > 0 && IsLocalPartByte(text[b - 1])) return false;
  while (b < at && text[b] == '.') ++b;
  if (b == at || WordBefore(text, b)) return false;
  size_t k = at + 1;
  size_t labels = 0, last_label = 0;
  bool last_all_letters = true;
  while (true) {
    size_t label = k;
    bool letters = true;
    while (k < text.size() && (IsAsciiLetter(text[k]) || IsDigit(text[k]) || text[k] == '-')) {
      letters = letters && IsAsciiLetter(text[k]);
      ++k;
    }
    if (k == label) break;
    ++labels;
    last_label = k - label;
    last_all_letters = letters;
    if (k + 1 < text.size() && text[k] == '.' && IsAsciiLetter(text[k + 1])) {
      ++k;
    } else {
      break;
    }
  }
  if (labels < 2 || last_label < 2 || !last_all_letters || WordAt(text, k)) return false;
  *begin = b;
  *end = k;
  return true;
}

bool IsNameByte(char c) {
  return IsAsciiLetter(c) || IsDigit(c) ||
         std::string_view("_.$-").find(c) != std::string_view::npos;
}

// The end of a secret's value that starts at k: a quoted value ends at its
// quote (backslash escapes skipped in registry exports), a value that is
// the whole line's at the line's end (continued lines of hex data
// included), one inside a connection string at ';'.
size_t SecretValueEnd(std::string_view text, size_t k, bool whole_line, bool escapes) {
  if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
    const char quote = text[k];
    size_t e = k + 1;
    while (e < text.size() && text[e] != quote && text[e] != '\n' && text[e] != '\r') {
      if (escapes && text[e] == '\\' && e + 1 < text.size() && text[e + 1] != '\n') ++e;
      ++e;
    }
    return std::min(e + 1, text.size());
  }
  size_t e = k;
  if (whole_line) {
    while (e < text.size()) {
      while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
      // "hex:..,\" continues on the next line.
      if (e > k && text[e - 1] == '\\' && e < text.size()) {
        while (e < text.size() && (text[e] == '\r' || text[e] == '\n')) ++e;
        continue;
      }
      break;
    }
    while (e > k && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return e;
  }
  while (e < text.size() &&
         std::string_view(";\"'&<\r\n\t").find(text[e]) == std::string_view::npos)
    ++e;
  while (e > k && text[e - 1] == ' ') --e;
  return e;
}

}  // namespace

Finder::Finder(Rules rules) : rules_(std::move(rules)) {
  for (const auto& [kind, value] : rules_.values) AddValue(kind, value);
}

bool Finder::IsCommonUser(std::string_view name) const {
  for (const std::string& common : rules_.common_user_names) {
    if (EqualNoCase(common, name)) return true;
  }
  return false;
}

void Finder::AddValue(Kind kind, std::string_view value) {
  value = Trim(value);
  if (value.size() < 2) return;
  if (kind == Kind::kUserName && IsCommonUser(value)) return;
  std::string lower(value);
  for (char& c : lower) c = Lower(c);
  auto& bucket = literals_[static_cast<unsigned char>(lower[0])];
  for (const Literal& known : bucket) {
    if (known.lower == lower) return;
  }
  bucket.push_back({std::move(lower), kind});
  // Longer first, so the longest value at a position wins.
  std::stable_sort(bucket.begin(), bucket.end(), [](const Literal& a, const Literal& b) {
    return a.lower.size() > b.lower.size();
  });
}

void Finder::FindLiterals(std::string_view text, std::vector<Match>* out) const {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& bucket = literals_[static_cast<unsigned char>(Lower(text[i]))];
    if (bucket.empty() || WordBefore(text, i)) continue;
    // A name starting inside a UTF-8 character is no name.
    if ((Byte(text, i) & 0xC0) == 0x80) continue;
    for (const Literal& literal : bucket) {
      if (!StartsWithNoCase(text, i, literal.lower)) continue;
      const size_t end = i + literal.lower.size();
      if (WordAt(text, end) && IsWordByte(literal.lower.back())) continue;
      out->push_back({i, end, literal.kind});
      break;
    }
  }
}

void Finder::FindSecrets(std::string_view text, std::vector<Match>* out) const {
  for (size_t eq = text.find('='); eq != std::string_view::npos; eq = text.find('=', eq + 1)) {
    size_t j = eq;
    while (j > 0 && (text[j - 1] == ' ' || text[j - 1] == '\t')) --j;
    const bool quoted = j > 0 && text[j - 1] == '"';
    size_t name_end = quoted ? j - 1 : j;
    size_t name_begin = name_end;
    if (quoted) {
      while (name_begin > 0 && text[name_begin - 1] != '"' && text[name_begin - 1] != '\n') {
        --name_begin;
      }
      if (name_begin == 0 || text[name_begin - 1] != '"') continue;
    } else {
      while (name_begin > 0 && IsNameByte(text[name_begin - 1])) --name_begin;
    }
    const std::string_view name = text.substr(name_begin, name_end - name_begin);
    if (name.empty() || !MatchesAnyName(rules_.secret_names, name)) continue;
    size_t line_start = quoted ? name_begin - 1 : name_begin;
    while (line_start > 0 && (text[line_start - 1] == ' ' || text[line_start - 1] == '\t')) {
      --line_start;
    }
    const bool whole_line = line_start == 0 || text[line_start - 1] == '\n';
    size_t k = eq + 1;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    const size_t end = SecretValueEnd(text, k, whole_line, quoted);
    size_t begin = k;
    size_t value_end = end;
    // A quoted value keeps its quotes.
    if (begin < end && (text[begin] == '"' || text[begin] == '\'')) {
      ++begin;
      if (value_end > begin && text[value_end - 1] == text[k]) --value_end;
    }
    const std::string_view value = text.substr(begin, value_end - begin);
    if (value.empty() || value == "***") continue;
    out->push_back({begin, value_end, Kind::kSecret});
  }
}

void Finder::Find(std::string_view text, std::vector<Match>* matches) const {
  std::vector<Match> found;
  FindSecrets(text, &found);
  FindLiterals(text, &found);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    size_t end = 0, begin = 0;
    if (c == '@') {
      if (ParseEmail(text, i, &begin, &end)) found.push_back({begin, end, Kind::kEmail});
      continue;
    }
    if ((IsHex(c) || c == ':') && !WordBefore(text, i)) {
      if (IsDigit(c) && ParseIpv4(text, i, &end)) {
        found.push_back({i, end, Kind::kIpv4});
        i = end - 1;
        continue;
      }
      if (IsHex(c) && ParseMac(text, i, &end)) {
        found.push_back({i, end, Kind::kMac});
        i = end - 1;
        continue;
      }
      if (ParseIpv6(text, i, &end)) {
        found.push_back({i, end, Kind::kIpv6});
        i = end - 1;
        continue;
      }
    }
    // No address starts inside a word (a digest, a name): go to its end.
    if (IsWordByte(c)) {
      while (i + 1 < text.size() && IsWordByte(text[i + 1])) ++i;
    }
  }
  std::sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
    if (a.begin != b.begin) return a.begin < b.begin;
    const bool a_secret = a.kind == Kind::kSecret, b_secret = b.kind == Kind::kSecret;
    if (a_secret != b_secret) return a_secret;
    return a.end > b.end;
  });
  size_t taken_end = 0;
  for (const Match& match : found) {
    if (!matches->empty() && match.begin < taken_end) {
      // A secret overlapping what came before takes its place.
      if (match.kind != Kind::kSecret || matches->back().kind == Kind::kSecret) continue;
      while (!matches->empty() && matches->back().end > match.begin) matches->pop_back();
    }
    matches->push_back(match);
    taken_end = match.end;
  }
}

void Finder::AddDiscovered(Kind kind, std::string_view value,
                           std::vector<std::pair<Kind, std::string>>* found) const {
  value = Trim(value);
  while (!value.empty() && (value.back() == '.' || value.back() == '\\')) value.remove_suffix(1);
  if (Utf16Length(value) < 3 || value.find('%') != std::string_view::npos) return;
  if (value.starts_with("dword:") || value.starts_with("hex") || value.starts_with("qword:"))
    return;
  if (kind == Kind::kUserName && IsCommonUser(value)) return;
  if (value.front() == '(' || value == "---" || EqualNoCase(value, "n/a")) return;
  found->emplace_back(kind, std::string(value));
}

void Finder::DiscoverLabels(std::string_view line,
                            std::vector<std::pair<Kind, std::string>>* found) const {
  line = Trim(line);
  if (!line.empty() && line.front() == '"') line.remove_prefix(1);
  for (const LabelRule& rule : rules_.labels) {
    if (!StartsWithNoCase(line, 0, rule.label)) continue;
    std::string_view rest = line.substr(rule.label.size());
    if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
    size_t k = 0;
    while (k < rest.size() && (rest[k] == ' ' || rest[k] == '.' || rest[k] == '\t')) ++k;
    if (k < rest.size() && (rest[k] == '=' || rest[k] == ':')) {
      ++k;
    } else if (k < 2 || k == rest.size() || rest.substr(0, k).find('.') != std::string_view::npos) {
      continue;  // a label and its value apart by two or more blanks ("net user NAME")
    }
    std::string_view value = Trim(rest.substr(k));
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
      value = value.substr(0, value.find('"'));
    }
    while (value.starts_with("\\")) value.remove_prefix(1);
    if (rule.kind == Kind::kUserName && value.find(' ') != std::string_view::npos) {
      // A full name: the whole and each of its words.
      AddDiscovered(rule.kind, value, found);
      for (size_t start = 0; start < value.size();) {
        size_t stop = value.find(' ', start);
        if (stop == std::string_view::npos) stop = value.size();
        if (stop - start >= 3) AddDiscovered(rule.kind, value.substr(start, stop - start), found);
        start = stop + 1;
      }
    } else {
      AddDiscovered(rule.kind, value, found);
    }
    return;
  }
}

void Finder::Discover(std::string_view text,
                      std::vector<std::pair<Kind, std::string>>* found) const {
  // Profile folders: \Users\NAME\ (a registry export doubles the
  // backslashes); NAME.DOMAIN names both.
  const std::string_view kProfileRoots[] = {"\\users\\", "\\documents and settings\\"};
  for (std::string_view root : kProfileRoots) {
    for (size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i + 1)) {
      if (!StartsWithNoCase(text, i, root)) continue;
      size_t k = i + root.size();
      while (k < text.size() && text[k] == '\\') ++k;
      size_t e = k;
      while (e < text.size() &&
             std::string_view("\\\"\t\r\n;|<>*?/").find(text[e]) == std::string_view::npos) {
        ++e;
      }
      std::string_view name = text.substr(k, e - k);
      const size_t dot = name.find('.');
      if (dot != std::string_view::npos) {
        const std::string_view domain = name.substr(dot + 1);
        if (!domain.empty() && !IsDigit(domain.front()))
          AddDiscovered(Kind::kDomain, domain, found);
        name = name.substr(0, dot);
      }
      AddDiscovered(Kind::kUserName, name, found);
    }
  }
  // UNC paths: \\NAME\ (\\\\NAME\\ in a registry export), not \\?\ or \\.\.
  for (size_t i = text.find('\\'); i != std::string_view::npos && i + 2 < text.size();
       i = text.find('\\', i + 1)) {
    // A UNC path starts a line, a word or a quoted value.
    if (i > 0 && std::string_view(" \t\"'=(,;>[\r\n").find(text[i - 1]) == std::string_view::npos) {
      continue;
    }
    size_t k = i;
    while (k < text.size() && text[k] == '\\') ++k;
    if (k - i != 2 && k - i != 4) continue;
    size_t e = k;
    while (e < text.size() && (IsAsciiLetter(text[e]) || IsDigit(text[e]) || text[e] == '-' ||
                               text[e] == '_' || static_cast<unsigned char>(text[e]) >= 0x80)) {
      ++e;
    }
    const bool ends_name =
        e == text.size() || std::string_view("\\\" \t\r\n").find(text[e]) != std::string_view::npos;
    if (e > k && ends_name && !IsDigit(text[k])) {
      AddDiscovered(Kind::kComputerName, text.substr(k, e - k), found);
    }
    i = e > i ? e - 1 : i;
  }
  // Lines: labels, and the lists of "net user" and "net localgroup NAME"
  // (the columns after a rule of dashes, up to the line that ends them).
  const bool has_account_list =
      text.find("Учетные записи пользователей") != std::string_view::npos ||
      text.find("User accounts for") != std::string_view::npos ||
      text.find("Члены") != std::string_view::npos ||
      text.find("Members") != std::string_view::npos;
  bool in_list = false;
  for (size_t start = 0; start < text.size();) {
    size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = Trim(text.substr(start, stop - start));
    start = stop + 1;
    if (in_list) {
      if (line.starts_with("Команда выполнена") || line.starts_with("The command completed")) {
        in_list = false;
        continue;
      }
      // Columns apart by two or more blanks; DOMAIN\user names both.
      for (size_t c = 0; c < line.size();) {
        size_t e = line.find("  ", c);
        if (e == std::string_view::npos) e = line.size();
        std::string_view cell = Trim(line.substr(c, e - c));
        c = e;
        while (c < line.size() && line[c] == ' ') ++c;
        if (cell.empty() || cell.front() == '*') continue;
        if (const size_t slash = cell.find('\\'); slash != std::string_view::npos) {
          AddDiscovered(Kind::kDomain, cell.substr(0, slash), found);
          cell = cell.substr(slash + 1);
        }
        AddDiscovered(Kind::kUserName, cell, found);
      }
      continue;
    }
    if (has_account_list && line.size() >= 20 &&
        line.find_first_not_of('-') == std::string_view::npos) {
      in_list = true;
      continue;
    }
    DiscoverLabels(line, found);
  }
}

}  // namespace kv::privacy
