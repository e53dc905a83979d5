// makecab: turns a directive file into one cabinet, writing a verbose
// listing that grows while it works, a report file and an information file,
// as the cabinet maker of Windows does with "makecab /F file.ddf /V2".

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "console_tools/cabinet_writer.h"
#include "console_tools/shell_tool.h"
#include "platform/makecab_directives.h"

namespace kv {
namespace {

bool IsAbsoluteWindowsPath(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

// A directive's path relative to the directory the command runs in.
std::string InCurrentDirectory(const ShellEnvironment& env, const std::string& path) {
  if (path.empty() || path == ".") return env.cwd;
  if (IsAbsoluteWindowsPath(path)) return path;
  std::string dir = env.cwd;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + path;
}

std::string JoinWindows(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

std::string Percent(uint64_t part, uint64_t whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f%%", whole == 0 ? 100.0 : 100.0 * part / whole);
  return buf;
}

int Fail(ShellEnvironment& env, ToolStreams& io, const std::string& message) {
  WriteConsoleText(env, io.out, "ERROR: " + message + "\r\n");
  WriteConsoleText(env, io.err, "ERROR: " + message + "\r\n");
  return 1;
}

}  // namespace

int RunMakecabTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  Files& files = env.platform.files;
  if (args.empty() || args[0] == "/?" || args[0] == "-?") {
    WriteConsoleText(env, io.out,
                     "Kvinta shell cabinet maker\r\n\r\n"
                     "MAKECAB /F directive_file [/V[n]]\r\n\r\n"
                     "  /F directives  A file of .Set directives and file names to pack.\r\n"
                     "  /V[n]          Verbosity of the listing (1..3).\r\n");
    return 0;
  }
  std::string directive_path;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string opt = env.platform.text.ToLower(args[i]);
    if (opt == "/f" && i + 1 < args.size()) {
      directive_path = args[++i];
    } else if (opt.size() > 1 && opt[0] == '/') {
      // /V[n], /L dir and the like only change how much is printed.
      if (opt == "/l" || opt == "/d") ++i;
    }
  }
  if (directive_path.empty()) {
    return Fail(env, io, "no directive file given (use makecab /F file)");
  }
  WriteConsoleText(env, io.out, "Kvinta shell cabinet maker\r\n\r\n");

  const std::string ddf_windows = InCurrentDirectory(env, directive_path);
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
  WriteConsoleText(env, io.out,
                   "Parsing directives (" + directive_path + ": " +
                       std::to_string(directives.files.size()) + " files)\r\n");
  if (!directives.IsOn("Cabinet", true)) {
    return Fail(env, io, "only cabinets can be made (.Set Cabinet=off is not supported)");
  }
  if (directives.files.empty()) return Fail(env, io, "no files to put into the cabinet");

  const std::string disk_dir = InCurrentDirectory(env, directives.Get("DiskDirectory1", "."));
  const std::string cab_name =
      directives.Get("CabinetName1", directives.Get("CabinetNameTemplate", "disk1.cab"));
  const std::string cab_windows = JoinWindows(disk_dir, cab_name);
  const std::string label = directives.Get("DiskLabel1", directives.Get("DiskLabel", "disk1"));
  const bool compress = directives.IsOn("Compress", true);

  std::vector<CabinetInput> inputs;
  uint64_t total = 0;
  for (const MakecabFile& f : directives.files) {
    const std::string source = InCurrentDirectory(env, f.source);
    const std::string host = files.WindowsToHost(source);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Fail(
          env, io,
          directive_path + " line " + std::to_string(f.line) + ": file not found: " + f.source);
    }
    total += static_cast<uint64_t>(st.st_size);
    inputs.push_back(CabinetInput{f.stored, host});
  }
  if (Status s = CheckOneCabinet(directives, total); !s.ok()) return Fail(env, io, s.message());

  const std::string cab_host = files.WindowsToHost(cab_windows);
  if (cab_host.empty()) return Fail(env, io, "cannot write the cabinet " + cab_windows);
  size_t done = 0;
  uint64_t done_bytes = 0;
  // Whoever waits for the cabinet watches the listing grow and takes a
  // second of stillness as the end; a dot every quarter second keeps it
  // growing while a large file is compressed.
  std::mutex out_mutex;
  std::condition_variable stop_heartbeat;
  bool finished = false;
  std::thread heartbeat([&] {
    std::unique_lock<std::mutex> lock(out_mutex);
    while (
        !stop_heartbeat.wait_for(lock, std::chrono::milliseconds(250), [&] { return finished; })) {
      io.out.Write(".");
    }
  });
  const Status written =
      WriteCabinet(cab_host, inputs, compress, [&](const CabinetInput& input, uint64_t size) {
        std::lock_guard<std::mutex> lock(out_mutex);
        ++done;
        done_bytes += size;
        WriteConsoleText(env, io.out,
                         Percent(done_bytes, total) + " - " + input.name + " (" +
                             std::to_string(done) + " of " + std::to_string(inputs.size()) +
                             ")\r\n");
      });
  {
    std::lock_guard<std::mutex> lock(out_mutex);
    finished = true;
  }
  stop_heartbeat.notify_all();
  heartbeat.join();
  if (!written.ok()) return Fail(env, io, written.message());

  struct stat cab_stat;
  const uint64_t cab_size =
      ::stat(cab_host.c_str(), &cab_stat) == 0 ? static_cast<uint64_t>(cab_stat.st_size) : 0;
  const std::string summary =
      "Total files:              " + std::to_string(inputs.size()) + "\r\n" +
      "Bytes before:             " + std::to_string(total) + "\r\n" +
      "Bytes after:              " + std::to_string(cab_size) + "\r\n" +
      "Compression:              " + std::string(compress ? "MSZIP" : "none") + "\r\n" +
      "Cabinet:                  " + cab_name + " (disk label " + label + ")\r\n";
  WriteConsoleText(env, io.out, "\r\n" + summary);

  // The report and the information file beside the cabinet, as makecab
  // leaves them.
  const std::string report = directives.Get("RptFileName", "setup.rpt");
  std::string report_text = "Kvinta shell cabinet maker report\r\n" + summary;
  (void)files.WriteFileBytes(
      InCurrentDirectory(env, report),
      env.platform.codepages.FromUtf8(report_text, env.platform.codepages.AnsiCodePage()));
  std::string inf = "[disk list]\r\n1," + label + "," + cab_name + ",\r\n\r\n[file list]\r\n";
  for (const CabinetInput& input : inputs) inf += "1," + input.name + "\r\n";
  (void)files.WriteFileBytes(
      JoinWindows(disk_dir, directives.Get("InfFileName", "setup.inf")),
      env.platform.codepages.FromUtf8(inf, env.platform.codepages.AnsiCodePage()));
  return 0;
}

}  // namespace kv
