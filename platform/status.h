// Outcome of an operation that can fail, in the manner of LevelDB's Status.
// "Not found" is a normal outcome for a collector and is kept distinct from
// I/O errors. The posix and win32 ports each turn their OS error codes into a
// Status in exactly one function.

#ifndef KVINTA_PLATFORM_STATUS_H_
#define KVINTA_PLATFORM_STATUS_H_

#include <string>
#include <utility>

namespace kv {

// Windows system error codes the core looks at (GetLastError values).
namespace win_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidData = 13;
inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;
inline constexpr int kSharingViolation = 32;
inline constexpr int kHandleEof = 38;
inline constexpr int kNotSupported = 50;
inline constexpr int kFileExists = 80;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kInvalidName = 123;
inline constexpr int kDirNotEmpty = 145;
inline constexpr int kAlreadyExists = 183;
inline constexpr int kMoreData = 234;
inline constexpr int kNoMoreItems = 259;
inline constexpr int kBadPathname = 161;
}  // namespace win_error

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk = 0,
    kNotFound,          // file, folder, key or value does not exist
    kAccessDenied,      // rights missing (non-administrator, read-only)
    kSharingViolation,  // another handle holds the file (share mode 0)
    kAlreadyExists,
    kInvalidArgument,
    kCorruption,  // malformed input (a .reg line, a cabinet)
    kNotSupported,
    kIOError,  // anything else the OS reports
  };

  Status() = default;

  static Status OK() { return Status(); }
  static Status NotFound(std::string msg, int sys = win_error::kFileNotFound) {
    return Status(Code::kNotFound, std::move(msg), sys);
  }
  static Status AccessDenied(std::string msg, int sys = win_error::kAccessDenied) {
    return Status(Code::kAccessDenied, std::move(msg), sys);
  }
  static Status SharingViolation(std::string msg) {
    return Status(Code::kSharingViolation, std::move(msg), win_error::kSharingViolation);
  }
  // sys: ERROR_ALREADY_EXISTS, or ERROR_FILE_EXISTS where Windows reports
  // that (CopyFile with COPY_FILE_FAIL_IF_EXISTS).
  static Status AlreadyExists(std::string msg, int sys = win_error::kAlreadyExists) {
    return Status(Code::kAlreadyExists, std::move(msg), sys);
  }
  static Status InvalidArgument(std::string msg) {
    return Status(Code::kInvalidArgument, std::move(msg), win_error::kInvalidParameter);
  }
  static Status Corruption(std::string msg) {
    return Status(Code::kCorruption, std::move(msg), win_error::kInvalidData);
  }
  static Status NotSupported(std::string msg, int sys = win_error::kNotSupported) {
    return Status(Code::kNotSupported, std::move(msg), sys);
  }
  static Status IOError(std::string msg, int sys = win_error::kWriteFault) {
    return Status(Code::kIOError, std::move(msg), sys);
  }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsAccessDenied() const { return code_ == Code::kAccessDenied; }
  bool IsSharingViolation() const { return code_ == Code::kSharingViolation; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }

  Code code() const { return code_; }
  // The message, without the code's name. Empty for OK.
  const std::string& message() const { return message_; }
  // The Windows system error code (GetLastError) this outcome corresponds
  // to; 0 for OK.
  int system_error() const { return system_error_; }
  // "OK", or the code's name, ": " and the message.
  std::string ToString() const;

 private:
  Status(Code code, std::string msg, int sys)
      : code_(code), message_(std::move(msg)), system_error_(sys) {}

  Code code_ = Code::kOk;
  std::string message_;
  int system_error_ = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_STATUS_H_
