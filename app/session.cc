/*
 * Keeps a collection context over members it owns and prints new log paragraphs by counting those
 * already printed. ctx_ is built from the other members, so it must stay declared after them.
 */
#include "app/session.h"

namespace kv {

Session::Session(std::unique_ptr<Machine> machine, std::unique_ptr<UserInterface> ui)
    : machine_(std::move(machine)),
      ui_(std::move(ui)),
      log_(machine_->platform().files, machine_->platform().codepages),
      ctx_{machine_->platform(), settings_, log_, summary_, copy_buffer_,
           scratch_buffer_,      run_,      *ui_, nullptr} {}

void Session::PrintNewLogLines(std::ostream& out) {
  // With 10 printed and only 3 now in the log, counting restarts at 0 and all 3 are printed.
  if (printed_ > log_.paragraph_count()) printed_ = 0;  // the log was cleared
  for (const LogParagraph& p : log_.ParagraphsSince(printed_)) {
    out << p.text << '\n';
    ++printed_;
  }
}

}  // namespace kv
