#include "cli/session.h"

namespace kv::cli {

Session::Session(std::unique_ptr<Machine> machine, std::ostream& err)
    : machine_(std::move(machine)),
      log_(machine_->platform().files, machine_->platform().codepages),
      ui_(err),
      ctx_{machine_->platform(), settings_, log_, summary_, copy_buffer_,
           scratch_buffer_,      run_,      ui_,  nullptr} {}

std::unique_ptr<Session> Session::Open(const MachineArgs& args, std::ostream& err) {
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args, err, &machine)) return nullptr;
  return std::unique_ptr<Session>(new Session(std::move(machine), err));
}

void Session::PrintNewLogLines(std::ostream& out) {
  const auto& paragraphs = log_.paragraphs();
  for (; printed_ < paragraphs.size(); ++printed_) out << paragraphs[printed_].text << '\n';
}

}  // namespace kv::cli
