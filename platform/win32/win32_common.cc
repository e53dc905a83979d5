/*
 * Converts text, paths and error codes between the program's UTF-8 world and the Win32 API, and
 * controls where system DLLs are loaded from. Wide and Narrow carry the text for the other
 * functions here. FilePath adds the long-path form only when a path needs it. Error codes run from
 * LastError through StatusFromError to SystemMessage, which supplies the text.
 */
#include "platform/win32/win32_common.h"

#include "platform/utf.h"

namespace kv::win32 {

std::wstring Wide(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  // wchar_t and char16_t are separate types even though both are 16 bits wide on Windows, so the
  // units are copied one by one.
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string Narrow(const wchar_t* wide) {
  return wide == nullptr ? std::string() : Narrow(std::wstring_view(wide));
}

std::wstring FilePath(const std::string& path) {
  // MAX_PATH is 260, so up to 247 characters pass unchanged and 248 take the long form.
  // CreateDirectoryW already stops at that length, leaving room for an 8.3 file name.
  std::wstring wide = Wide(path);
  // Short paths go as they are: the system resolves them, doubled
  // backslashes and relative parts included.
  if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The prefix is valid only before an absolute path without relative parts, so the system
  // resolves those first.
  std::wstring full = GrowingBuffer(
      [&](wchar_t* buffer, DWORD n) { return GetFullPathNameW(wide.c_str(), n, buffer, nullptr); });
  if (full.empty()) return wide;
  std::wstring cleaned;
  cleaned.reserve(full.size());
  // C:\a\\b becomes C:\a\b, while in \\srv\share the second backslash stands at i = 1 and stays.
  for (size_t i = 0; i < full.size(); ++i) {
    // Keep the leading pair of a UNC name; fold every other doubled one.
    if (full[i] == L'\\' && !cleaned.empty() && cleaned.back() == L'\\' && i > 1) continue;
    cleaned.push_back(full[i]);
  }
  // A UNC name has its own prefix in place of its leading pair: \\srv\share\f becomes
  // \\?\UNC\srv\share\f.
  if (cleaned.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + cleaned.substr(2);
  return L"\\\\?\\" + cleaned;
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own block in text, hence the cast of
  // its address and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as
  // there are no arguments to fill them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (n > 0 && text != nullptr) {
    message = Narrow(std::wstring_view(text, n));
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
      message.pop_back();
    }
  }
  if (text != nullptr) LocalFree(text);
  if (message.empty()) message = "Error " + std::to_string(error);
  return message;
}

Status StatusFromError(DWORD error) {
  if (error == ERROR_SUCCESS) return Status::OK();
  std::string text = SystemMessage(error);
  const int code = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_RESOURCE_TYPE_NOT_FOUND:
    case ERROR_RESOURCE_DATA_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return Status::NotFound(std::move(text), code);
    case ERROR_ACCESS_DENIED:
      return Status::AccessDenied(std::move(text));
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Status::SharingViolation(std::move(text));
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Status::AlreadyExists(std::move(text));
    case ERROR_INVALID_PARAMETER:
      return Status::InvalidArgument(std::move(text));
    case ERROR_NOT_SUPPORTED:
      return Status::NotSupported(std::move(text));
    default:
      return Status::IOError(std::move(text), code);
  }
}

// Call it right after the failed function, since other API calls may replace the thread's error
// code.
Status LastError() { return StatusFromError(GetLastError()); }

bool RunsUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring SystemFolder() {
  return GrowingBuffer([](wchar_t* buffer, DWORD n) { return GetSystemDirectoryW(buffer, n); });
}

void UseSystemFolderForDlls() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  // Looked up by name because a direct import would keep the program from starting where kernel32
  // lacks the function.
  const auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  // 0x800: LOAD_LIBRARY_SEARCH_SYSTEM32, present since Windows 7 with update
  // KB2533623 and in every later Windows.
  if (set_default != nullptr && set_default(0x00000800)) return;
  // Without it: the current folder leaves the search order at least.
  SetDllDirectoryW(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  const std::wstring folder = SystemFolder();
  // With an empty folder the path would become a backslash and the name, pointing at the root of
  // the current drive.
  if (folder.empty()) return nullptr;
  return LoadLibraryW((folder + L"\\" + name).c_str());
}

}  // namespace kv::win32
