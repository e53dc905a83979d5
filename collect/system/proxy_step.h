// The connection proxy of the PLM product: its settings branch and its two
// logs in the all-users application data, copied into the workspace first
// thing in the system report.

#ifndef KVINTA_COLLECT_SYSTEM_PROXY_STEP_H_
#define KVINTA_COLLECT_SYSTEM_PROXY_STEP_H_

#include "engine/collect_context.h"

namespace kv {

// Exports HKLM\SOFTWARE\Zelvant\ZidazoDevodOdazir\Settings as
// (REG)ZidazoDevodOdazir.txt, makes the workspace the current directory,
// and copies ZidazoDevodOdazir.log and RedezeZavivAru.log from
// {common application data}\Zelvant\Brakwell\ into the workspace with a
// title line and a rule in front of each log's text. Every step is logged.
// Raises kv::Error when a log's copy cannot be rewritten in the workspace.
void CollectConnectionProxy(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_PROXY_STEP_H_
