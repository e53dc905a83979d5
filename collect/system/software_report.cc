/*
 * Runs the system report as a fixed sequence and gathers the sections of software.txt into one
 * file. A table pairs each step with the name traced once it has run; the sections append to the
 * shared scratch buffer, which is saved in one go after the last step. The buffer is emptied
 * before the hardware collector gets its turn, since that one expects to start with an empty
 * buffer. Nothing is caught here, so an exception from a step skips whatever follows it.
 */
#include "collect/system/software_report.h"

#include "collect/system/paths_report.h"
#include "collect/system/proxy_step.h"
#include "collect/system/software_sections.h"
#include "platform/error.h"

namespace kv {
namespace {

// One step of software.txt: what writes it and the name traced after it.
struct SoftwareStep {
  // Null when the loop must log nothing after the step.
  const char* trace_name;
  Collector write;
};

// Calling an empty std::function throws std::bad_function_call, so an unset collector has to be
// tested first.
void RunIfSet(const Collector& collector, CollectContext& ctx) {
  if (collector) collector(ctx);
}

}  // namespace

void WriteSoftwareReport(CollectContext& ctx, const SystemReportCollectors& collectors) {
  const SoftwareStep steps[] = {
      {"Windows", WriteWindowsSection},
      {"Имя домена", WriteDomainSection},
      {"Имя компьютера и пользователя и его права", WriteComputerAndUserSection},
      {"Каталог системный и Windows", WriteFoldersSection},
      {"Разрешено ли использование DCOM на этом компьютере", WriteDcomSection},
      {"Уровень олицетворения и проверки подлинности по умолчанию", WriteDcomLevelsSection},
      {"Windows Firewall", WriteFirewallSection},
      // The COM+ catalogue writes its own files and traces "COM+" itself.
      {nullptr,
       [&collectors](CollectContext& c) {
         RunIfSet(collectors.complus_applications, c);
         AddEntry(c.scratch_buffer, " ");
       }},
      {"UAC", WriteUacSection},
      {"DEP", WriteDepSection},
      {"Версия Internet Explorer", WriteInternetExplorerSection},
      {"Версия ADO", WriteDataAccessSection},
      {"Версия драйвера ODBC и sqlsrv32.dll", WriteOdbcSection},
      {"SQL", WriteSqlServerSection},
      {"Список установленных 32-разрядных программ",
       [&collectors](CollectContext& c) { RunIfSet(collectors.installed_programs32, c); }},
      {"Список установленных 64-разрядных программ",
       [&collectors](CollectContext& c) { RunIfSet(collectors.installed_programs64, c); }},
  };
  // The trace comes after the step returns, so a step that throws leaves no trace of its own and
  // the last name in the log is a step that finished.
  for (const SoftwareStep& step : steps) {
    step.write(ctx);
    if (step.trace_name != nullptr) ctx.log.LogTrace(step.trace_name);
  }

  const Status saved = ctx.scratch_buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages,
                                                     ctx.WorkspaceFile("software.txt"));
  // Cleared before the status is tested, so a failed save does not leave this text behind in the
  // shared buffer.
  ctx.scratch_buffer.Clear();
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  ctx.log.LogTrace("software.txt");
}

void WriteSystemReportWith(CollectContext& ctx, const SystemReportCollectors& collectors) {
  CollectConnectionProxy(ctx);
  WriteSoftwareReport(ctx, collectors);
  RunIfSet(collectors.hardware_sections, ctx);
  WritePathsReport(ctx);
}

}  // namespace kv
