/*
 * Tests a file's first bytes in order, from emptiness through signature and header length to the
 * declared size, and returns the first mismatch as a phrase.
 */
#include "resultfile/cabinet_head.h"

namespace kv {
namespace {

constexpr std::string_view kSignature = "MSCF";
constexpr size_t kTotalSizeOffset = 8;  // cbCabinet: the cabinet's size in bytes

uint32_t ReadLe32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string CheckCabinetHead(std::string_view head, uint64_t file_size) {
  if (file_size == 0) return "is empty: a result file is a cabinet";
  // With under four bytes, a matching beginning such as "MS" counts as truncated, while "MZ" is no
  // cabinet.
  if (head.size() < kSignature.size()) {
    return head == kSignature.substr(0, head.size())
               ? "is truncated: it ends inside the cabinet header"
               : "is not a result file: it does not start as a cabinet does";
  }
  if (head.substr(0, kSignature.size()) != kSignature) {
    return "is not a result file: it does not start as a cabinet does";
  }
  if (head.size() < kCabinetHeadSize) {
    return "is truncated: it ends inside the cabinet header (" + Bytes(file_size) +
           " of at least " + std::to_string(kCabinetHeadSize) + ")";
  }
  // The length check above guarantees that bytes 8 to 11 exist. A declared 1000 against a file of
  // 900 reports 100 bytes missing; a file longer than declared passes.
  const uint64_t total = ReadLe32(head, kTotalSizeOffset);
  if (total > file_size) {
    return "is truncated: " + Bytes(total - file_size) + " missing (the cabinet has " +
           Bytes(total) + ", the file " + Bytes(file_size) + ")";
  }
  return "";
}

}  // namespace kv
