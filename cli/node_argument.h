// A NODE argument of kvinta-cli, found in the catalogue with the forgiving
// lookup; what to say when it names no node or several.

#ifndef KVINTA_CLI_NODE_ARGUMENT_H_
#define KVINTA_CLI_NODE_ARGUMENT_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace kv::cli {

// The node typed names. Otherwise prints one line on err: the nodes to
// choose from (several match) or the closest captions (none does), each as
// a path the command accepts; returns nullopt.
std::optional<size_t> ResolveNodeArgument(const std::string& typed, std::ostream& err);

}  // namespace kv::cli

#endif  // KVINTA_CLI_NODE_ARGUMENT_H_
