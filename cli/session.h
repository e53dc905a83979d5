// The session of a kvinta-cli subcommand that works on the machine's slots,
// and the slot steps the subcommands share.

#ifndef KVINTA_CLI_SESSION_H_
#define KVINTA_CLI_SESSION_H_

#include <memory>
#include <ostream>
#include <string>

#include "app/session.h"
#include "cli/machine_args.h"
#include "cli/redaction_args.h"

namespace kv::cli {

// Opens the machine args describe with a console user interface printing on
// err; on failure prints the reason on err and returns nullptr. Fails too
// while another copy of the program holds the slots.
std::unique_ptr<Session> OpenSession(const MachineArgs& args, std::ostream& err);

// Packs the workspace into host_file (never over an existing file); prints
// the written file's host path on stdout. With "Скрыть личные данные" set
// in the session's settings, the result holds a copy of the workspace with
// personal data hidden (the key where redaction says). Returns the exit
// status.
int PackWorkspace(Session& session, const std::string& host_file,
                  const RedactionArgs& redaction = {});

// Opens host_file into slot 1 or 2, waiting for the expander. Returns the
// exit status: a failure when nothing could be opened (the expander's
// complaint is printed on stderr).
int OpenIntoSlot(Session& session, const std::string& host_file, int slot);

}  // namespace kv::cli

#endif  // KVINTA_CLI_SESSION_H_
