// The options of the commands that hide personal data (redact, pack
// --redact) and what they print about it.

#ifndef KVINTA_CLI_REDACTION_ARGS_H_
#define KVINTA_CLI_REDACTION_ARGS_H_

#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/redaction.h"

namespace kv::cli {

struct RedactionArgs {
  std::string key_folder;          // host folder; empty: the user's data folder
  std::vector<std::string> rules;  // host files
};

// Declares --key-folder DIR and --rules FILE on sub.
void AddRedactionOptions(CLI::App& sub, RedactionArgs& args);

// The redaction setup of args on platform; false with *why when a host
// path lies outside the machine.
bool MakeRedactionSetup(Platform& platform, const RedactionArgs& args, RedactionSetup* setup,
                        std::string* why);

// What was hidden: each kind with its count and examples (value -> token),
// then the files left out.
void PrintRedactReport(const privacy::RedactReport& report, std::ostream& out);

}  // namespace kv::cli

#endif  // KVINTA_CLI_REDACTION_ARGS_H_
