// Host paths as kvinta-cli gets them: UTF-8 text. std::filesystem is given
// them as UTF-8 on every system (a plain std::string would be taken in the
// ANSI code page on Windows, which cannot hold every name).

#ifndef KVINTA_RESULTS_HOST_PATH_H_
#define KVINTA_RESULTS_HOST_PATH_H_

#include <filesystem>
#include <string>

namespace kv {

inline std::filesystem::path HostPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string HostPathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kv

#endif  // KVINTA_RESULTS_HOST_PATH_H_
