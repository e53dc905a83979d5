// The collector of the materials-and-assortments reference ("Материалы и
// Сортаменты", short "МиС"): its COM local server (the materials server),
// its Windows service, two in-process libraries, the corporate reference
// and library keys, and the report "(Materials)Set.txt" with the server's
// connection test.

#ifndef KVINTA_COLLECT_PRODUCTS_MATERIALS_H_
#define KVINTA_COLLECT_PRODUCTS_MATERIALS_H_

#include <optional>
#include <string>

#include "engine/collect_context.h"
#include "platform/materials_server.h"

namespace kv {

// The report's workspace name.
extern const char kMaterialsReport[];

// The materials server's connection status method.
extern const ComStatusMethod kMaterialsStatusMethod;

// Milliseconds the collector gives "reg export" of the service before it
// looks for the file.
inline constexpr int kServiceExportWaitMs = 500;

// Stage 40. With the setting "Материалы и Сортаменты" on: the server's
// application entry, the service's branch, the user's settings, the library
// and corporate reference keys with their folders and files; otherwise the
// "[X]" line. In every case the administrator settings of the all-users
// folder and the report.
void CollectMaterials(CollectContext& ctx);

// The report line of the connection test: the status's line, none for
// status 3 or a negative one, or for any failure the error's message and
// "\nНе могу инициализировать Материалы и Сортаменты". Never raises.
std::optional<std::string> MaterialsConnectionLine(Platform& platform);

// GetLongPathName into a buffer of 256 characters: the long form of path,
// empty when the call fails or the result does not fit.
std::string LongPathOrEmpty(Platform& platform, const std::string& path);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_MATERIALS_H_
