/*
 * Builds the readable form of a Status from its code and message.
 */
#include "platform/status.h"

namespace kv {

std::string Status::ToString() const {
  const char* name = "OK";
  // Without a default label, compilers can warn when a new Code has no case here; such a value
  // would print as "OK: " and the message.
  switch (code_) {
    case Code::kOk:
      return "OK";
    case Code::kNotFound:
      name = "NotFound";
      break;
    case Code::kAccessDenied:
      name = "AccessDenied";
      break;
    case Code::kSharingViolation:
      name = "SharingViolation";
      break;
    case Code::kAlreadyExists:
      name = "AlreadyExists";
      break;
    case Code::kInvalidArgument:
      name = "InvalidArgument";
      break;
    case Code::kCorruption:
      name = "Corruption";
      break;
    case Code::kNotSupported:
      name = "NotSupported";
      break;
    case Code::kIOError:
      name = "IOError";
      break;
  }
  return std::string(name) + ": " + message_;
}

}  // namespace kv
