// Windows system error codes and the messages a Russian Windows prints for
// them (FormatMessage), and the one place where the posix stand-in turns a
// host errno into such a code and a Status.

#ifndef KVINTA_PLATFORM_POSIX_SYSTEM_MESSAGES_H_
#define KVINTA_PLATFORM_POSIX_SYSTEM_MESSAGES_H_

#include <string>

#include "platform/status.h"

namespace kv {

// Further GetLastError values the posix stand-in reports.
namespace win_error {
inline constexpr int kBadNetPath = 53;
inline constexpr int kBadNetName = 67;
inline constexpr int kDirectory = 267;              // ERROR_DIRECTORY: the name is not a folder
inline constexpr int kResourceTypeNotFound = 1813;  // no version resource in the file
}  // namespace win_error

// The message text of a Windows system error code, as FormatMessage gives it
// on a Russian Windows (without the trailing CR LF). Codes outside the table
// read "Неизвестная ошибка (N)."
std::string SystemMessage(int system_error);

// A Status of the code's kind whose message is the system message text.
Status StatusFromSystemError(int system_error);

// The Windows error code that stands for a host errno value.
int SystemErrorFromErrno(int err);

// StatusFromSystemError(SystemErrorFromErrno(err)).
Status StatusFromErrno(int err);

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_SYSTEM_MESSAGES_H_
