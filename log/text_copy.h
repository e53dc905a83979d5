// A text file copied into another as a text list would load and save it,
// in pieces, so a copy of any size takes bounded memory.

#ifndef KVINTA_LOG_TEXT_COPY_H_
#define KVINTA_LOG_TEXT_COPY_H_

#include <cstddef>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/status.h"

namespace kv {

// What a copy did: a failure to read the source or to write the target.
struct TextCopyOutcome {
  Status read;
  Status write;
  bool ok() const { return read.ok() && write.ok(); }
};

// Appends the text of source, from its current position to its end, to
// target as a TextList that loaded it as ANSI text would save it: every
// line break (CR LF, LF, a lone CR) written as CR LF, a last line without
// a break ended by one, characters the ANSI code page cannot hold replaced
// by its replacement character. Reads piece bytes at a time and converts
// whole lines (a line longer than a few pieces is converted in parts), so
// memory stays a small multiple of piece. Stops at the first failure.
TextCopyOutcome AppendTextCopy(CodePages& codepages, ReadableFile& source, WritableFile& target,
                               size_t piece = size_t{1} << 20);

}  // namespace kv

#endif  // KVINTA_LOG_TEXT_COPY_H_
