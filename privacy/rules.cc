/*
 * Supplies the rules for finding personal data: built-in tables copied into a Rules, lines of a
 * rules file appended to it, and a wildcard test for names. Parsing cuts words off views into the
 * caller's text and stops at the first line it cannot use. Whatever it keeps is copied into
 * strings, so the text need not outlive the call.
 */
#include "privacy/rules.h"

#include <span>

#include "platform/wildcard.h"

namespace kv::privacy {
namespace {

// A pattern without a star stands for the whole name: "PWD" is for PWD itself, "*_PWD" for names
// like DB_PWD, "*PWD_*" for names like PWD_OLD.
const char* const kSecretNames[] = {
    "*PASSWORD*", "*PASSWD*", "PWD",     "*_PWD",    "*PWD_*",       "*TOKEN*",
    "*SECRET*",   "*KEY",     "*_KEY_*", "*APIKEY*", "*CREDENTIAL*",
};

const LabelRule kLabels[] = {
    // Environment variables (set).
    {"USERNAME", Kind::kUserName},
    {"COMPUTERNAME", Kind::kComputerName},
    {"CLIENTNAME", Kind::kComputerName},
    {"LOGONSERVER", Kind::kComputerName},
    {"USERDOMAIN", Kind::kDomain},
    {"USERDOMAIN_ROAMINGPROFILE", Kind::kDomain},
    {"USERDNSDOMAIN", Kind::kDomain},
    // ipconfig /all and systeminfo, Russian and English.
    {"Имя компьютера", Kind::kComputerName},
    {"Имя узла", Kind::kComputerName},
    {"Host Name", Kind::kComputerName},
    {"Основной DNS-суффикс", Kind::kDomain},
    {"DNS-суффикс подключения", Kind::kDomain},
    {"Primary Dns Suffix", Kind::kDomain},
    {"Connection-specific DNS Suffix", Kind::kDomain},
    {"Домен", Kind::kDomain},
    {"Domain", Kind::kDomain},
    {"Зарегистрированный владелец", Kind::kUserName},
    {"Registered Owner", Kind::kUserName},
    {"Имя пользователя", Kind::kUserName},
    {"User name", Kind::kUserName},
    {"Полное имя", Kind::kUserName},
    {"Full Name", Kind::kUserName},
    {"Workstation", Kind::kComputerName},
    // Registry values.
    {"RegisteredOwner", Kind::kUserName},
    {"DefaultUserName", Kind::kUserName},
    {"LastLoggedOnUser", Kind::kUserName},
    {"LastLoggedOnSAMUser", Kind::kUserName},
    {"DefaultDomainName", Kind::kDomain},
    {"Hostname", Kind::kComputerName},
    {"NV Hostname", Kind::kComputerName},
    {"ComputerName", Kind::kComputerName},
};

// Groups stand here beside accounts, because names in "net localgroup" lists are taken as user
// names too. The English and Russian forms are entries of their own.
const char* const kCommonUserNames[] = {
    "Public",
    "Default",
    "Default User",
    "All Users",
    "Administrator",
    "Администратор",
    "Guest",
    "Гость",
    "DefaultAccount",
    "WDAGUtilityAccount",
    "SYSTEM",
    "LocalService",
    "NetworkService",
    "Local Service",
    "Network Service",
    "defaultuser0",
    "HomeGroupUser$",
    "Все",
    "Everyone",
    "Users",
    "Domain Admins",
    "Domain Users",
    "Администраторы домена",
    "Пользователи домена",
    "WORKGROUP",
    "Authenticated Users",
    "INTERACTIVE",
    "Пользователи",
    "Администраторы",
    "Administrators",
    "Гости",
    "Guests",
};

// Folds only A to Z: 'K' (75) becomes 'k' (107), while the bytes of UTF-8 Cyrillic letters are
// compared exactly.
bool SameAsciiNoCase(char a, char b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(a) == lower(b);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // '\r' is taken off the end, where a CR LF line keeps it after being cut at '\n'.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Splits off the first word of *text.
std::string_view FirstWord(std::string_view* text) {
  // From "user Full Name" this returns "user" and leaves "Full Name". With no blank, end is npos:
  // the word is the entire text and *text becomes empty.
  const size_t end = text->find_first_of(" \t");
  std::string_view word = text->substr(0, end);
  text->remove_prefix(end == std::string_view::npos ? text->size() : end);
  *text = Trim(*text);
  return word;
}

}  // namespace

// Each call returns a fresh copy, so rules added to it later do not change the tables. The list of
// values starts empty.
Rules DefaultRules() {
  Rules rules;
  rules.secret_names.assign(std::begin(kSecretNames), std::end(kSecretNames));
  rules.labels.assign(std::begin(kLabels), std::end(kLabels));
  rules.common_user_names.assign(std::begin(kCommonUserNames), std::end(kCommonUserNames));
  return rules;
}

// Rules are appended as lines are read, so those before a bad line stay in *rules when this
// returns false. Keywords and kind names are compared with their letter case.
bool ParseRules(std::string_view text, Rules* rules, std::string* error) {
  // Left in place, the mark would become part of the first keyword.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before the skip below, so blank and comment lines are included and the number in an
    // error is the line's place in the file, from 1.
    ++number;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    std::string_view rest = line;
    const std::string_view keyword = FirstWord(&rest);
    Kind kind;
    bool ok = !rest.empty();
    // A keyword with nothing after it is no rule. The empty branch keeps it from the others and
    // lets it reach the error below.
    if (!ok) {
    } else if (keyword == "secret-name") {
      rules->secret_names.emplace_back(rest);
    } else if (keyword == "common-user") {
      rules->common_user_names.emplace_back(rest);
    } else if (keyword == "label") {
      const std::string_view kind_name = FirstWord(&rest);
      // For "label user Full Name", kind_name is "user" and rest is "Full Name", so a label may
      // contain blanks. The order of the tests matters: kind has a value only once KindFromName
      // succeeds. The secret kind is refused here and for plain values; secrets are described by
      // secret-name patterns.
      ok = KindFromName(kind_name, &kind) && kind != Kind::kSecret && !rest.empty();
      if (ok) rules->labels.push_back({std::string(rest), kind});
    } else if (KindFromName(keyword, &kind) && kind != Kind::kSecret) {
      rules->values.emplace_back(kind, std::string(rest));
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + " is not a rule: " + std::string(line);
      return false;
    }
  }
  return true;
}

// One fitting pattern is enough, and an empty list matches nothing.
bool MatchesAnyName(const std::vector<std::string>& patterns, std::string_view name) {
  const std::span<const char> units(name.data(), name.size());
  for (const std::string& pattern : patterns) {
    if (MatchWildcards(std::span<const char>(pattern.data(), pattern.size()), units, '*', '?',
                       SameAsciiNoCase)) {
      return true;
    }
  }
  return false;
}

}  // namespace kv::privacy
