// The repository's rule files as the build embeds them (the source file is
// generated from checks/*.rules by cmake/embed-rules.cmake).

#ifndef KVINTA_KNOWN_PROBLEMS_BUILT_IN_RULES_H_
#define KVINTA_KNOWN_PROBLEMS_BUILT_IN_RULES_H_

#include <cstddef>

namespace kv {

struct EmbeddedRuleFile {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

extern const EmbeddedRuleFile kEmbeddedRuleFiles[];
extern const size_t kEmbeddedRuleFileCount;

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_BUILT_IN_RULES_H_
