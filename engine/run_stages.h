// The stages of a collection run as data: the collectors a run can call,
// the gated steps of the system-information stage and the product stages
// with their gate option, section line, label and summary name. The run
// (engine/collection_run.h) loops over these tables.

#ifndef KVINTA_ENGINE_RUN_STAGES_H_
#define KVINTA_ENGINE_RUN_STAGES_H_

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "engine/collect_context.h"
#include "settings/settings.h"

namespace kv {

// Run cursor values: the stages sit at 0, 4, ... 72; after the end stage
// the cursor is 100.
inline constexpr int kStartStageCursor = 0;
inline constexpr int kSystemStageCursor = 4;
inline constexpr int kEndStageCursor = 72;
inline constexpr int kCursorStep = 4;
inline constexpr int kFinishedCursor = 100;

// Every collector a run calls.
enum class CollectorId {
  // System information stage.
  kRegistryExportSet,
  kConsoleCommandSet,
  kSystemReport,
  kCod,
  kZelvantShared,
  kInstallLogs,
  // Product stages.
  kBrakwell,
  kVelmar,
  kVelmarHome,
  kVelmarViewer,
  kPelgrin,
  kOstrand,
  kTabulor,
  kStandardParts,
  kMaterials,
  kMeasurementUnits,
  kMaterialNorming,
  kLabourNorming,
  kBrakwellKb,
  kTarnelQuill,
  kBrakwellPgsOrd,
  kQuandor,
  kCount
};

using Collector = std::function<void(CollectContext&)>;

// The collectors a run calls, by id. An unbound collector does nothing, so
// its stage writes only what the run itself writes.
class CollectorSet {
 public:
  CollectorSet& Bind(CollectorId id, Collector collector) {
    collectors_[Index(id)] = std::move(collector);
    return *this;
  }
  // Runs the collector bound to id, if any. Whatever it raises passes on.
  void Run(CollectorId id, CollectContext& ctx) const {
    if (const Collector& c = collectors_[Index(id)]) c(ctx);
  }
  bool bound(CollectorId id) const { return static_cast<bool>(collectors_[Index(id)]); }

  // Called during a run for every file an inventory lists, after the
  // context's own hook.
  CollectorSet& OnFileListed(FileListedHook hook) {
    file_listed_ = std::move(hook);
    return *this;
  }
  const FileListedHook& file_listed() const { return file_listed_; }

 private:
  static size_t Index(CollectorId id) { return static_cast<size_t>(id); }
  std::array<Collector, static_cast<size_t>(CollectorId::kCount)> collectors_;
  FileListedHook file_listed_;
};

// A gated step of the system-information stage.
struct SystemStep {
  Option gate;
  // The collector label, status text and summary name.
  const char* name;
  // The name quoted in "[X] Не могу собрать " + quoted + ", не активна настройка".
  const char* off_name;
  // Called in this order.
  std::span<const CollectorId> collectors;
  // The timing line is written even when Stop was pressed while it ran.
  bool timed_after_stop;
};

// The gated steps of the system-information stage, in order.
std::span<const SystemStep> SystemSteps();

// One product stage.
struct ProductStage {
  int cursor;
  std::optional<Option> gate;  // none: the stage always runs and has no "[X]" line
  const char* section;         // nullptr: no section line
  bool section_after_label;    // the section line follows the label
  const char* label;           // collector label and status text (most end in a space)
  CollectorId collector;
  const char* summary_name;  // in the timing line and the "[X]" line
};

// The product stages, cursor 8 to 68, in order.
std::span<const ProductStage> ProductStages();

}  // namespace kv

#endif  // KVINTA_ENGINE_RUN_STAGES_H_
