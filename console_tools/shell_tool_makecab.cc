// makecab: turns a directive file into one cabinet, writing a verbose
// listing that grows while it works, a report file and an information file,
// as the cabinet maker of Windows does with "makecab /F file.ddf /V2".

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "console_tools/cabinet_writer.h"
#include "console_tools/shell_tool.h"
#include "platform/makecab_directives.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

// Everything that can be checked early is checked before the cabinet is written: the directive
// file is read, decoded from the ANSI code page, parsed and planned, and its sources are resolved
// to host files and measured. A failure on the way goes through Fail, which puts the same line on
// both streams and gives exit code 1. While WriteCabinet runs, a second thread writes to the same
// listing, so both sides share out_mutex. The summary, report and information file follow once
// that thread has been joined.
int Fail(ShellEnvironment& env, ToolStreams& io, std::string_view message) {
  WriteConsoleText(env, io.out, MakecabErrorLine(message));
  WriteConsoleText(env, io.err, MakecabErrorLine(message));
  return 1;
}

}  // namespace

int RunMakecabTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  Files& files = env.platform.files;
  // A bare call counts as a request for help and returns 0, so the code below has at least one
  // argument.
  if (args.empty() || args[0] == "/?" || args[0] == "-?") {
    WriteConsoleText(env, io.out,
                     "Kvinta shell cabinet maker\r\n\r\n"
                     "MAKECAB /F directive_file [/V[n]]\r\n\r\n"
                     "  /F directives  A file of .Set directives and file names to pack.\r\n"
                     "  /V[n]          Verbosity of the listing (1..3).\r\n");
    return 0;
  }
  const std::string directive_path = MakecabDirectiveFile(args);
  if (directive_path.empty()) return Fail(env, io, kMakecabNoDirectiveFile);
  WriteConsoleText(env, io.out, "Kvinta shell cabinet maker\r\n\r\n");

  const std::string ddf_windows = InWindowsFolder(env.cwd, directive_path);
  std::string bytes;
  if (Status s = files.ReadFileBytes(ddf_windows, &bytes); !s.ok()) {
    return Fail(env, io, "cannot read the directive file " + ddf_windows + ": " + s.message());
  }
  MakecabDirectives directives;
  const std::string text =
      env.platform.codepages.ToUtf8(bytes, env.platform.codepages.AnsiCodePage());
  if (Status s = ParseMakecabDirectives(text, &directives); !s.ok()) {
    return Fail(env, io, directive_path + " " + s.message());
  }
  WriteConsoleText(env, io.out, MakecabParsingLine(directive_path, directives.files.size()));
  MakecabPlan plan;
  if (Status s = PlanMakecab(directives, env.cwd, &plan); !s.ok()) {
    return Fail(env, io, s.message());
  }

  std::vector<CabinetInput> inputs;
  // The sum must be complete before packing starts, because CheckOneCabinet and each progress line
  // use it. Sources of 300 and 700 bytes give 1000.
  uint64_t total = 0;
  for (const MakecabFile& f : directives.files) {
    const std::string source = InWindowsFolder(env.cwd, f.source);
    const std::string host = files.WindowsToHost(source);
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes while a folder is refused.
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Fail(
          env, io,
          directive_path + " line " + std::to_string(f.line) + ": file not found: " + f.source);
    }
    total += static_cast<uint64_t>(st.st_size);
    inputs.push_back(CabinetInput{f.stored, host});
  }
  if (Status s = CheckOneCabinet(directives, total); !s.ok()) return Fail(env, io, s.message());

  const std::string cab_host = files.WindowsToHost(plan.cabinet_path);
  if (cab_host.empty()) return Fail(env, io, "cannot write the cabinet " + plan.cabinet_path);
  size_t done = 0;
  uint64_t done_bytes = 0;
  // Whoever waits for the cabinet watches the listing grow and takes a
  // second of stillness as the end; a dot every quarter second keeps it
  // growing while a large file is compressed.
  std::mutex out_mutex;
  std::condition_variable stop_heartbeat;
  // Read and written only with out_mutex held, until the join.
  bool finished = false;
  std::thread heartbeat([&] {
    std::unique_lock<std::mutex> lock(out_mutex);
    // wait_for gives back the value of finished: false after 250 ms, which writes a dot, and true
    // at the end, which leaves the loop. A 1.1 second run gives about four dots. The lock is free
    // during the wait and held during the write.
    while (
        !stop_heartbeat.wait_for(lock, std::chrono::milliseconds(250), [&] { return finished; })) {
      io.out.Write(".");
    }
  });
  const Status written =
      WriteCabinet(cab_host, inputs, plan.compress, [&](const CabinetInput& input, uint64_t size) {
        // The heartbeat's lock keeps a dot from landing inside a progress line.
        std::lock_guard<std::mutex> lock(out_mutex);
        ++done;
        done_bytes += size;
        WriteConsoleText(env, io.out,
                         MakecabProgressLine(done_bytes, total, input.name, done, inputs.size()));
      });
  {
    // Without the lock, the flag could change between the heartbeat's test and its wait; the
    // wakeup would be missed and the end delayed by up to 250 ms.
    std::lock_guard<std::mutex> lock(out_mutex);
    finished = true;
  }
  stop_heartbeat.notify_all();
  // The join comes before the error return, since destroying a joinable std::thread terminates the
  // program. After it, output needs no lock.
  heartbeat.join();
  if (!written.ok()) return Fail(env, io, written.message());

  struct stat cab_stat;
  const uint64_t cab_size =
      ::stat(cab_host.c_str(), &cab_stat) == 0 ? static_cast<uint64_t>(cab_stat.st_size) : 0;
  const std::string summary = MakecabSummary(plan, inputs.size(), total, cab_size);
  WriteConsoleText(env, io.out, "\r\n" + summary);

  // The report and the information file beside the cabinet, as makecab
  // leaves them.
  const unsigned ansi = env.platform.codepages.AnsiCodePage();
  (void)files.WriteFileBytes(
      plan.report_path,
      env.platform.codepages.FromUtf8("Kvinta shell cabinet maker report\r\n" + summary, ansi));
  std::vector<std::string> names;
  for (const CabinetInput& input : inputs) names.push_back(input.name);
  (void)files.WriteFileBytes(plan.inf_path,
                             env.platform.codepages.FromUtf8(MakecabInf(plan, names), ansi));
  return 0;
}

}  // namespace kv
