// Copies of logs that the programs writing them keep open: the shell copies
// the file whole first, and that plain copy is read instead of the source.

#ifndef KVINTA_COLLECT_PRODUCTS_SHELL_COPY_H_
#define KVINTA_COLLECT_PRODUCTS_SHELL_COPY_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

// Copies folder + "\" + file_name into the workspace as tag + file_name
// (tag with its parentheses). Makes the workspace the current folder (it
// stays so), lets the shell copy the source there under its own name, reads
// that plain copy, writes it with the header (title file_name ": [" folder
// "]", the rule, a line of one space) and deletes the plain copy, logging
// every step. A missing source is logged as "[-][" source "] x " tag
// file_name. Raises kv::Error when the tagged copy cannot be written.
void CopyThroughShellCopy(CollectContext& ctx, const std::string& folder, const std::string& tag,
                          const std::string& file_name);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_SHELL_COPY_H_
