/*
 * Moves the program's text between UTF-8 and what Windows hands out or expects at the console, the
 * command line and the environment. SetUpConsoleOutput puts a ConsoleBuffer behind std::cout and
 * std::cerr. From then on their bytes gather in pending_, FlushComplete cuts them at a character
 * boundary, and Write converts them for the handle. Arguments and environment values come in
 * through the wide API and leave as UTF-8. The terminal queries rest on GetConsoleMode, which
 * succeeds on console handles only.
 */
#include "platform/console.h"

#include "platform/win32/win32_common.h"

#include <shellapi.h>

#include <iostream>
#include <streambuf>

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

// A stream buffer that takes UTF-8 and writes whole characters to a
// standard handle: UTF-16 to a console, the console's code page elsewhere.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(DWORD which) : handle_(GetStdHandle(which)) {}

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      pending_.push_back(static_cast<char>(c));
      if (pending_.size() >= 4096) FlushComplete();
    }
    // not_eof turns eof into another value, so a call that brings no character still reports
    // success.
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= 4096) FlushComplete();
    return n;
  }
  int sync() override {
    FlushComplete();
    return 0;
  }

 private:
  // Writes everything but a UTF-8 sequence cut at the end.
  void FlushComplete() {
    size_t end = pending_.size();
    size_t back = 0;
    // Steps back over at most three continuation bytes to the lead byte of the last character.
    // With E2 82 at the end, back is 1 and need is 3; 3 > 2 holds both bytes back. Once AC
    // arrives, back is 2, 3 > 3 fails and all three go out.
    while (back < 3 && back < end &&
           (static_cast<unsigned char>(pending_[end - 1 - back]) & 0xC0) == 0x80) {
      ++back;
    }
    if (back < end) {
      const auto lead = static_cast<unsigned char>(pending_[end - 1 - back]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (need > back + 1) end -= back + 1;
    }
    Write(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end);
  }

  void Write(std::string_view utf8) {
    if (utf8.empty() || handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr) return;
    const std::wstring wide = Wide(utf8);
    if (IsConsole(handle_)) {
      DWORD written = 0;
      WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    UINT code_page = GetConsoleOutputCP();
    // GetConsoleOutputCP gives 0 when the process has no console, and the OEM page then stands in.
    if (code_page == 0) code_page = GetOEMCP();
    std::string bytes;
    if (code_page == CP_UTF8) {
      bytes.assign(utf8);
    } else {
      const int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
      bytes.assign(static_cast<size_t>(n > 0 ? n : 0), '\0');
      if (n > 0) {
        WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                            n, nullptr, nullptr);
      }
    }
    DWORD written = 0;
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  HANDLE handle_;
  std::string pending_;
};

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  // The array and its strings are one block, so a single LocalFree releases them all.
  LocalFree(wide);
  return args;
}

std::string EnvironmentVariable(const char* name) {
  const std::wstring wide_name = Wide(name);
  // A variable that is unset and one that is set but empty both come back as an empty string.
  return Narrow(win32::GrowingBuffer([&](wchar_t* buffer, DWORD n) {
    return GetEnvironmentVariableW(wide_name.c_str(), buffer, n);
  }));
}

void SetUpConsoleOutput() {
  // Never destroyed: the streams are flushed at the very end of the
  // program, after every static object is gone.
  static ConsoleBuffer* const out = new ConsoleBuffer(STD_OUTPUT_HANDLE);
  static ConsoleBuffer* const err = new ConsoleBuffer(STD_ERROR_HANDLE);
  // Text still waiting in the old buffers goes out first, ahead of what the new ones write.
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  std::cerr.setf(std::ios::unitbuf);
}

bool StandardErrorIsTerminal() {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // A redirected or absent standard error has no console mode, so it ends here.
  if (!GetConsoleMode(h, &mode)) return false;
  // Older consoles show ESC [K as text: there the status goes line by line.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace kv
