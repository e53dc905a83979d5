// The system report with the collectors it runs at their places.

#include "collect/system/complus_catalogue.h"
#include "collect/system/hardware_report.h"
#include "collect/system/installed_programs.h"
#include "collect/system/software_report.h"
#include "collect/system/system_info.h"

namespace kv {

void WriteSystemReport(CollectContext& ctx) {
  SystemReportCollectors collectors;
  collectors.hardware_sections = WriteHardwareSections;
  collectors.installed_programs32 = ListInstalledPrograms32;
  collectors.installed_programs64 = ListInstalledPrograms64;
  collectors.complus_applications = CollectComPlusApplications;
  WriteSystemReportWith(ctx, collectors);
}

}  // namespace kv
