// The collectors of the norming products VeruDize (labour norming) and
// VevAzuv (material norming) and of the units-of-measurement references
// Measurement and MeasurementLib.

#ifndef KVINTA_COLLECT_PRODUCTS_NORMING_H_
#define KVINTA_COLLECT_PRODUCTS_NORMING_H_

#include "engine/collect_context.h"

namespace kv {

// Stage 52: the labour-norming product's branch and folder.
void CollectVeruDize(CollectContext& ctx);
// Stage 48: the material-norming product's branch, its per-user settings
// and reports, its interface settings file and its folder.
void CollectVevAzuv(CollectContext& ctx);
// Stage 44, every run: the branch and folder of each units-of-measurement
// reference that names a version.
void CollectMeasurement(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_NORMING_H_
