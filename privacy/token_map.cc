/*
 * Replaces personal values with stable tokens and keeps the mapping between them. TokenFor looks
 * for the value as spelled, then for its canonical form, and only then derives a token from a
 * keyed hash and records it in all the tables. Load fills the same tables from a saved mapping, so
 * it belongs before the first TokenFor: a token given out earlier is not replaced by a loaded one.
 * Serialize writes the entries in the order they were added.
 */
#include "privacy/token_map.h"

#include <cstdio>

#include "platform/keyed_hash.h"

namespace kv::privacy {
namespace {

constexpr char kMappingHead[] =
    "# Kvinta!: tokens of hidden personal data and the values they stand for.\n"
    "# Keep this file on this computer; it never goes into a result.\n";

// Bytes above 0x7F are left alone, so UTF-8 text stays intact.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return out;
}

std::string Hex4(uint64_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(value & 0xFFFF));
  return buffer;
}

std::string Hex2Upper(uint64_t value) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value & 0xFF));
  return buffer;
}

}  // namespace

TokenMap::TokenMap(std::string key, Text& text) : key_(std::move(key)), text_(text) {}

// Decides which spellings share a token. 0a:1b:2c:3d:4e:5f and 0A-1B-2C-3D-4E-5F are one MAC
// address, and fe80::1%12 loses its zone and equals FE80::1.
std::string TokenMap::Canonical(Kind kind, std::string_view value) {
  switch (kind) {
    case Kind::kUserName:
    case Kind::kComputerName:
    case Kind::kDomain:
      return text_.ToUpper(value);
    case Kind::kMac: {
      std::string out(value);
      for (char& c : out) {
        if (c == ':') c = '-';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      return out;
    }
    case Kind::kIpv6: {
      std::string out = AsciiLower(value);
      if (const size_t zone = out.find('%'); zone != std::string::npos) out.resize(zone);
      return out;
    }
    default:
      return AsciiLower(value);
  }
}

// Reduces number to the range of the kind, so successive numbers walk through the tokens and wrap:
// 998 gives ПОЛЬЗОВАТЕЛЬ-999 and 999 gives ПОЛЬЗОВАТЕЛЬ-1.
std::string TokenMap::MakeToken(Kind kind, uint64_t number) {
  switch (kind) {
    case Kind::kUserName:
      return "ПОЛЬЗОВАТЕЛЬ-" + std::to_string(number % 999 + 1);
    case Kind::kComputerName:
      return "КОМПЬЮТЕР-" + std::to_string(number % 999 + 1);
    case Kind::kDomain:
      return "ДОМЕН-" + std::to_string(number % 999 + 1);
    case Kind::kIpv4: {
      static const char* const kRanges[] = {"192.0.2.", "198.51.100.", "203.0.113."};
      const uint64_t slot = number % (3 * 254);
      return kRanges[slot / 254] + std::to_string(slot % 254 + 1);
    }
    case Kind::kIpv6:
      return "2001:db8::" + Hex4(number >> 16) + ":" + Hex4(number);
    case Kind::kMac:
      return "02-00-00-00-" + Hex2Upper(number >> 8) + "-" + Hex2Upper(number);
    case Kind::kEmail:
      return "user" + std::to_string(number % 9999 + 1) + "@example.invalid";
    default:
      return kSecretToken;
  }
}

std::string TokenMap::TokenFor(Kind kind, std::string_view value, Status* error) {
  // Secrets leave before any table is touched, so they never reach the mapping file.
  if (kind == Kind::kSecret) return kSecretToken;
  const std::string kind_name = KindInfo(kind).name;
  scratch_.assign(kind_name);
  scratch_ += '\t';
  scratch_.append(value);
  if (auto it = seen_.find(scratch_); it != seen_.end()) return it->second;
  const std::string seen_key = scratch_;
  const std::string canonical = Canonical(kind, value);
  const std::string value_key = kind_name + '\t' + canonical;
  // Another spelling of a known value: only seen_ learns it, and the entry keeps the first
  // spelling.
  if (auto it = by_value_.find(value_key); it != by_value_.end()) {
    seen_.emplace(seen_key, it->second);
    return it->second;
  }
  std::string digest;
  // The kind is part of the hashed text, so one word used as a user and as a computer name gets
  // unrelated numbers. On failure nothing is recorded, and a later call tries again. *error is
  // written only here, so the caller has to set it beforehand.
  if (Status s = HmacSha256(key_, value_key, &digest); !s.ok()) {
    *error = s;
    return "";
  }
  uint64_t number = 0;
  // The first 8 bytes of the digest, highest first. This order is part of the token: changing it
  // would give values not yet in a mapping different tokens.
  for (int i = 0; i < 8; ++i) number = (number << 8) | static_cast<unsigned char>(digest[i]);
  // The next free token when the derived one stands for another value; the
  // number of tokens of a kind bounds the search.
  std::string token = MakeToken(kind, number);
  for (uint64_t step = 1; by_token_.contains(kind_name + '\t' + token) && step < 1000000; ++step) {
    token = MakeToken(kind, number + step);
  }
  by_value_.emplace(value_key, token);
  by_token_.emplace(kind_name + '\t' + token, canonical);
  entries_.push_back({kind, token, std::string(value)});
  seen_.emplace(seen_key, token);
  changed_ = true;
  return token;
}

Status TokenMap::Load(std::string_view mapping) {
  int number = 0;
  while (!mapping.empty()) {
    const size_t end = mapping.find('\n');
    std::string_view line = mapping.substr(0, end);
    mapping.remove_prefix(end == std::string_view::npos ? mapping.size() : end + 1);
    // Counted before blank lines and comments are skipped, so the number in the message is the
    // line an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t tab1 = line.find('\t');
    // A missing first tab carries over into tab2, so one test below catches both. Tabs after the
    // second belong to the value.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    Kind kind;
    if (tab2 == std::string_view::npos || !KindFromName(line.substr(0, tab1), &kind) ||
        kind == Kind::kSecret) {
      // Entries from the lines above the damaged one have already been added and stay.
      return Status::Corruption("line " + std::to_string(number) + " of the mapping is damaged");
    }
    const std::string token(line.substr(tab1 + 1, tab2 - tab1 - 1));
    const std::string value(line.substr(tab2 + 1));
    const std::string kind_name = KindInfo(kind).name;
    const std::string canonical = Canonical(kind, value);
    // For a repeated value the first token wins, whether it came from an earlier line or from
    // TokenFor. changed_ is not set, since these entries are already saved.
    if (by_value_.emplace(kind_name + '\t' + canonical, token).second) {
      by_token_.emplace(kind_name + '\t' + token, canonical);
      entries_.push_back({kind, token, value});
    }
  }
  return Status::OK();
}

std::string TokenMap::Serialize() const {
  // Each line of the head starts with '#', which is what makes Load skip it.
  std::string out = kMappingHead;
  for (const MappingEntry& entry : entries_) {
    out += KindInfo(entry.kind).name;
    out += '\t' + entry.token + '\t' + entry.value + '\n';
  }
  return out;
}

}  // namespace kv::privacy
