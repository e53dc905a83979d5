/*
 * Keeps a random key and a token mapping as files in one folder. Both loads look for their file
 * first: a missing key is created and written, while a missing mapping leaves the token map as it
 * came. Writes make sure of the folder beforehand, and failures come back as a Status.
 */
#include "privacy/key_store.h"

#include "platform/keyed_hash.h"

namespace kv::privacy {
namespace {

constexpr size_t kKeyBytes = 32;

std::string ToHex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give valid indexes: 0xAF gives 10, 'a', for the high half
  // and 15, 'f', for the low one.
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool FromHex(std::string_view hex, std::string* bytes) {
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The saved key ends in CR LF, which has to go before the length is checked.
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' '))
    hex.remove_suffix(1);
  if (hex.size() != 2 * kKeyBytes) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = value(hex[i]), low = value(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace

Status KeyStore::EnsureFolder() {
  if (files_.DirectoryExists(folder_)) return Status::OK();
  Status s = files_.CreateDirectory(folder_);
  // The folder is looked for again, so a failed creation still counts as success when the folder
  // is there by now.
  return files_.DirectoryExists(folder_) ? Status::OK() : s;
}

Status KeyStore::LoadOrCreateKey(std::string* key) {
  std::string text;
  if (files_.FileExists(KeyPath())) {
    if (Status s = files_.ReadFileBytes(KeyPath(), &text); !s.ok()) return s;
    // A damaged key is an error and its file stays as it is; no new key takes its place.
    if (!FromHex(text, key)) return Status::Corruption("the key " + KeyPath() + " is damaged");
    return Status::OK();
  }
  if (Status s = EnsureFolder(); !s.ok()) return s;
  if (Status s = RandomBytes(kKeyBytes, key); !s.ok()) return s;
  return files_.WritePrivateFileBytes(KeyPath(), ToHex(*key) + "\r\n");
}

Status KeyStore::LoadMapping(TokenMap* tokens) {
  if (!files_.FileExists(MappingPath())) return Status::OK();
  std::string text;
  if (Status s = files_.ReadFileBytes(MappingPath(), &text); !s.ok()) return s;
  return tokens->Load(text);
}

Status KeyStore::SaveMapping(const TokenMap& tokens) {
  // An unchanged mapping is still written when its file is missing.
  if (!tokens.changed() && files_.FileExists(MappingPath())) return Status::OK();
  if (Status s = EnsureFolder(); !s.ok()) return s;
  return files_.WritePrivateFileBytes(MappingPath(), tokens.Serialize());
}

}  // namespace kv::privacy
