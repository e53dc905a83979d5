// hardware.txt of the system report: processor, mainboard and BIOS, memory,
// logical drives, screen font and video adapters, screen size and work area,
// network presence, IP and MAC address, serial ports.

#ifndef KVINTA_COLLECT_SYSTEM_HARDWARE_REPORT_H_
#define KVINTA_COLLECT_SYSTEM_HARDWARE_REPORT_H_

#include "engine/collect_context.h"

namespace kv {

// Assembles hardware.txt in the scratch buffer (empty when called) and saves
// it into the workspace after the drives, after the video section and at the
// end, then clears the buffer; traces each section. Also starts the DxDiag
// report. Raises kv::Error when hardware.txt cannot be written.
void WriteHardwareSections(CollectContext& ctx);  // hardware.txt

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_HARDWARE_REPORT_H_
