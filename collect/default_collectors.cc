/*
 * Builds the table through which a run finds its collectors: each id a stage may ask for is paired
 * here with the function that does the work, and one more function is hooked to the listing of
 * files.
 */
#include "collect/default_collectors.h"

#include "collect/products/brakwell.h"
#include "collect/products/brakwell_modules.h"
#include "collect/products/complex_install_logs.h"
#include "collect/products/materials.h"
#include "collect/products/mendrel.h"
#include "collect/products/norming.h"
#include "collect/products/ostrand.h"
#include "collect/products/pelgrin.h"
#include "collect/products/quandor.h"
#include "collect/products/release_recognition.h"
#include "collect/products/shared_folders.h"
#include "collect/products/tarnel_quill.h"
#include "collect/products/velmar.h"
#include "collect/system/system_info.h"

namespace kv {

// Functions are only handed over here, not called, so building the set collects nothing. A
// collector left out of the chain still compiles; its stage then merely writes less.
CollectorSet DefaultCollectors() {
  CollectorSet set;
  // The result of the chain is dropped and set itself is returned, so each call has to change set
  // in place. Ids and function names do not always match: kStandardParts runs CollectMendrel, for
  // one. OnFileListed takes no id, as RecogniseRelease belongs to no single stage.
  set.Bind(CollectorId::kRegistryExportSet, RunRegistryExportSet)
      .Bind(CollectorId::kConsoleCommandSet, RunConsoleCommandSet)
      .Bind(CollectorId::kSystemReport, WriteSystemReport)
      .Bind(CollectorId::kCod, CollectCod)
      .Bind(CollectorId::kZelvantShared, CollectZelvantShared)
      .Bind(CollectorId::kBrakwell, CollectBrakwell)
      .Bind(CollectorId::kVelmar, CollectVelmar)
      .Bind(CollectorId::kVelmarHome, CollectVelmarHome)
      .Bind(CollectorId::kVelmarViewer, CollectVelmarViewer)
      .Bind(CollectorId::kPelgrin, CollectPelgrin)
      .Bind(CollectorId::kOstrand, CollectOstrand)
      .Bind(CollectorId::kTabulor, CollectTabulor)
      .Bind(CollectorId::kMaterials, CollectMaterials)
      .Bind(CollectorId::kMeasurementUnits, CollectMeasurement)
      .Bind(CollectorId::kMaterialNorming, CollectVevAzuv)
      .Bind(CollectorId::kLabourNorming, CollectVeruDize)
      .Bind(CollectorId::kBrakwellKb, CollectBrakwellKb)
      .Bind(CollectorId::kBrakwellPgsOrd, CollectBrakwellPgsOrd)
      .Bind(CollectorId::kInstallLogs, CollectComplexInstallLogs)
      .Bind(CollectorId::kStandardParts, CollectMendrel)
      .Bind(CollectorId::kTarnelQuill, CollectTarnelQuill)
      .Bind(CollectorId::kQuandor, CollectQuandor)
      .OnFileListed(RecogniseRelease);
  return set;
}

}  // namespace kv
