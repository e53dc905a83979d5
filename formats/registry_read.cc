/*
 * Reads string data from the registry and looks for a subkey that holds a given value. The 32-bit
 * and 64-bit string readers differ only in view and log tag: both go through ReadStringLogged,
 * which calls ReadStringOrRaise and turns its errors into log lines. The functions treat failure
 * differently: the string readers log it and return an empty text, ReadRegistryMultiString raises
 * it once the key is open, and FindSubkeyWithValue passes over what it cannot read. Keys are held
 * by unique_ptr, so they are released on each way out, exceptions included.
 */
#include "formats/registry_read.h"

#include <memory>

#include "platform/error.h"

namespace kv {
namespace {

constexpr char kMultiStringUnreadable[] =
    "Cannot Read MULTI_SZ Value/Kann den MULTI_SZ Wert nicht lesen...";
constexpr char kMultiStringExpected[] = "Stringlist expected/ String Liste erwartet...";
constexpr char kErrorJoin[] = " ошибка, с сообщением: ";

// Without a NUL, find gives npos and the whole data is kept; "abc" followed by two NULs gives
// "abc".
std::string TextUpToNul(const std::string& data) { return data.substr(0, data.find('\0')); }

// key_path "\" sub_key, or key_path alone for an empty sub_key.
std::string JoinKey(const std::string& key_path, const std::string& sub_key) {
  return sub_key.empty() ? key_path : key_path + "\\" + sub_key;
}

// Reads one string value; raises kv::Error for every failure other than a
// key, subkey or value that does not exist (those give an empty text).
std::string ReadStringOrRaise(Registry& registry, RegView view, RegRoot root,
                              const std::string& key_path, const std::string& sub_key,
                              const std::string& value_name) {
  std::unique_ptr<RegistryKey> key;
  Status status = registry.OpenKey(root, JoinKey(key_path, sub_key), view, RegAccess::kRead, &key);
  // Absence is an ordinary answer and stays out of the log; other failures, such as denied access,
  // are raised and then logged by the caller.
  if (status.IsNotFound()) return "";
  if (!status.ok()) throw Error(error_kind::kRegistry, status);

  RegValue value;
  status = key->QueryValue(value_name, &value);
  if (status.IsNotFound()) return "";
  if (!status.ok()) throw Error(error_kind::kRegistry, status);
  // Both string types are accepted, but nothing here expands the variable references of an
  // expandable string.
  if (value.type != reg_type::kSz && value.type != reg_type::kExpandSz) {
    throw Error(error_kind::kRegistry, "Invalid data type for '" + value_name + "'");
  }
  return TextUpToNul(value.data);
}

// Catches whatever std::exception or Error the read raises, so a failed read does not end the
// caller's work. The tag tells the two views apart in the log.
std::string ReadStringLogged(Platform& platform, EventLog& log, RegView view, const char* tag,
                             RegRoot root, const std::string& key_path, const std::string& sub_key,
                             const std::string& value_name) {
  try {
    // The Error handler has to stay ahead of the general one, since only it can report the error's
    // own kind().
    return ReadStringOrRaise(platform.registry, view, root, key_path, sub_key, value_name);
  } catch (const Error& e) {
    log.LogLine(std::string("\r") + tag + " [Получить информацию из реестра не удалось] [\"" +
                key_path + "\\" + sub_key + "\\" + value_name + "\"] - " + e.kind() + kErrorJoin +
                e.what());
  } catch (const std::exception& e) {
    log.LogLine(std::string("\r") + tag + " [Получить информацию из реестра не удалось] [\"" +
                key_path + "\\" + sub_key + "\\" + value_name + "\"] - " + error_kind::kGeneral +
                kErrorJoin + e.what());
  }
  // Reached after either handler. A caller cannot tell a failed read from a missing or empty value
  // by the result; only the log shows the difference.
  return "";
}

}  // namespace

bool IsWow64(Platform& platform) { return platform.system.IsWow64(); }

std::string ReadRegistryString(Platform& platform, EventLog& log, RegRoot root,
                               const std::string& key_path, const std::string& sub_key,
                               const std::string& value_name) {
  return ReadStringLogged(platform, log, RegView::kDefault, "[RegSet32]", root, key_path, sub_key,
                          value_name);
}

// Does not ask IsWow64 itself, so whether the 64-bit view makes sense on this system is left to
// the caller.
std::string ReadRegistryString64(Platform& platform, EventLog& log, RegRoot root,
                                 const std::string& key_path, const std::string& sub_key,
                                 const std::string& value_name) {
  return ReadStringLogged(platform, log, RegView::k64, "[RegSet64]", root, key_path, sub_key,
                          value_name);
}

void ReadRegistryMultiString(Platform& platform, RegRoot root, const std::string& key_path,
                             const std::string& value_name, std::vector<std::string>* list) {
  // Cleared before anything can fail, so the caller's old items do not survive an early return or
  // an exception.
  list->clear();
  std::unique_ptr<RegistryKey> key;
  // Any failure to open the key, not just a missing one, quietly gives an empty list. Once the key
  // is open, a missing value is an error.
  if (!platform.registry.OpenKey(root, key_path, RegView::kDefault, RegAccess::kRead, &key).ok()) {
    return;
  }
  RegValue value;
  const Status status = key->QueryValue(value_name, &value);
  if (!status.ok())
    throw Error(error_kind::kRegistry, kMultiStringUnreadable, status.system_error());
  if (value.type != reg_type::kMultiSz) throw Error(error_kind::kRegistry, kMultiStringExpected);

  // Items are each ended by NUL; an empty item ends the list, and so does
  // the end of the data when its last terminator is missing.
  size_t pos = 0;
  // Trace for "ab", NUL, "c", NUL, NUL: pos 0 yields "ab", pos 3 yields "c", and at pos 5 the NUL
  // is found at once, so the loop stops. Data that starts with NUL gives an empty list.
  while (pos < value.data.size()) {
    const size_t nul = value.data.find('\0', pos);
    const size_t end = nul == std::string::npos ? value.data.size() : nul;
    if (end == pos) break;
    list->push_back(value.data.substr(pos, end - pos));
    // With the last terminator missing, end is the data size, so pos moves past it and the loop
    // condition fails.
    pos = end + 1;
  }
}

std::string FindSubkeyWithValue(Platform& platform, EventLog& log, RegRoot root,
                                const std::string& key_path, const std::string& value_name) {
  // The colour is set once for all lines below and is not set back here.
  log.SetColor(LogColor::kBlue);
  log.LogLine(" ");
  log.LogLine("Проверяем в: " + key_path + " существует ли " + value_name);

  std::string result;
  std::unique_ptr<RegistryKey> parent;
  // A parent that cannot be opened gives an empty result without an error line; just the heading
  // has been logged by then.
  if (!platform.registry.OpenKey(root, key_path, RegView::kDefault, RegAccess::kRead, &parent)
           .ok()) {
    return result;
  }
  // The names are copied out first, so the parent can be closed before the subkeys are opened by
  // full path.
  const std::vector<std::string> subkeys = parent->SubkeyNames();
  parent.reset();

  for (size_t n = 0; n < subkeys.size(); ++n) {
    const std::string& subkey = subkeys[n];
    std::unique_ptr<RegistryKey> key;
    const bool opened =
        platform.registry
            .OpenKey(root, key_path + "\\" + subkey, RegView::kDefault, RegAccess::kRead, &key)
            .ok();
    // The value named like the subkey, shown for orientation only; anything
    // but a readable string shows as empty.
    std::string own_text;
    RegValue own;
    // opened is tested first because key may be unset after a failed open.
    if (opened && key->QueryValue(subkey, &own).ok() &&
        (own.type == reg_type::kSz || own.type == reg_type::kExpandSz)) {
      own_text = TextUpToNul(own.data);
    }
    log.LogLine("    Ключ № \"" + std::to_string(n) + "\" : \"" + subkey + "\" = \"" + own_text +
                "\"");
    log.LogLine("    Обнаружена ветка реестра. Ищем \"" + value_name + "\": \"" + key_path + "\\" +
                subkey + "\"");
    log.LogLine(" ");
    // Skipped only now, so that a subkey that cannot be opened still appears in the log, with an
    // empty text.
    if (!opened) continue;

    const std::vector<std::string> names = key->ValueNames();
    for (size_t m = 0; m < names.size(); ++m) {
      RegValue value;
      // The name must match exactly, including case, before the value is queried. Only plain
      // strings count here, whereas the orientation text above also takes expandable ones.
      if (names[m] == value_name && key->QueryValue(names[m], &value).ok() &&
          value.type == reg_type::kSz) {
        const std::string text = TextUpToNul(value.data);
        log.LogLine("      Парметр № \"" + std::to_string(m) + "\" : \"" + value_name + "\" = \"" +
                    text + "\"");
        result = key_path + "\\" + subkey;
        log.LogLine("      " + value_name + " = \"" + text);
        if (!text.empty()) {
          log.LogLine("      Result = \"" + result);
          log.LogLine(" ");
          break;
        }
      }
      if (!result.empty()) {
        log.LogLine("      Result!! = \"" + result);
        break;
      }
    }
  }
  return result;
}

}  // namespace kv
