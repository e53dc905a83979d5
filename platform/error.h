// The error a collector raises when an operation fails in a way the event log
// reports as "[!!] ... - {kind} ошибка, с сообщением: {message}" or that ends
// the current command (shown by the program's general error handler).

#ifndef KVINTA_PLATFORM_ERROR_H_
#define KVINTA_PLATFORM_ERROR_H_

#include <stdexcept>
#include <string>

#include "platform/status.h"

namespace kv {

// Short names of the error kinds, written into "[!!]" lines.
namespace error_kind {
inline constexpr const char* kFileOpen = "FileOpenError";      // a file could not be opened
inline constexpr const char* kFileCreate = "FileCreateError";  // a file could not be created
inline constexpr const char* kInOut = "InOutError";            // read or write failed
inline constexpr const char* kRegistry = "RegistryError";      // a registry read failed
inline constexpr const char* kSettings = "SettingsError";      // the settings file can't be written
inline constexpr const char* kGeneral = "Error";
}  // namespace error_kind

class Error : public std::runtime_error {
 public:
  Error(std::string kind, const std::string& message, int system_error = 0)
      : std::runtime_error(message), kind_(std::move(kind)), system_error_(system_error) {}
  // Raises kind with the status's message; the status must not be OK.
  Error(std::string kind, const Status& status)
      : Error(std::move(kind), status.message(), status.system_error()) {}

  const std::string& kind() const { return kind_; }
  int system_error() const { return system_error_; }

 private:
  std::string kind_;
  int system_error_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_ERROR_H_
