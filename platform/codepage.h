// Code-page port: conversion between the program's UTF-8 strings and the
// encodings of the files it reads and writes (MultiByteToWideChar /
// WideCharToMultiByte on Windows).

#ifndef KVINTA_PLATFORM_CODEPAGE_H_
#define KVINTA_PLATFORM_CODEPAGE_H_

#include <string>
#include <string_view>

namespace kv {

namespace code_page {
inline constexpr unsigned kUtf16Le = 1200;
inline constexpr unsigned kUtf16Be = 1201;
inline constexpr unsigned kUtf8 = 65001;
}  // namespace code_page

class CodePages {
 public:
  virtual ~CodePages() = default;
  // The machine's ANSI (GetACP, 1251 on Russian Windows) and OEM (GetOEMCP,
  // 866) code pages.
  virtual unsigned AnsiCodePage() = 0;
  virtual unsigned OemCodePage() = 0;
  // UTF-8 text into bytes of code_page (a single-byte page, UTF-16LE/BE or
  // UTF-8; no byte-order mark added). Characters the page cannot hold
  // become the page's replacement character ('?' for the single-byte pages).
  // Invalid UTF-8 input is replaced likewise; it never fails.
  virtual std::string FromUtf8(std::string_view utf8, unsigned code_page) = 0;
  // Bytes of code_page into UTF-8. Undefined bytes become U+FFFD; an odd
  // trailing byte of UTF-16 is dropped; it never fails.
  virtual std::string ToUtf8(std::string_view bytes, unsigned code_page) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_CODEPAGE_H_
