/*
 * Fixes the order, gates and texts of a run's stages as constant tables, handed out as spans over
 * static storage that stay valid for the whole program. A row names its work by CollectorId and
 * holds no callable; CollectorSet::Run turns the id into a call. A system step can name several
 * collectors, a product stage exactly one.
 */
#include "engine/run_stages.h"

namespace kv {
namespace {

// SystemStep holds only a span, so the ids need arrays of their own with static storage that lives
// as long as the rows pointing at them.
constexpr CollectorId kSystemCollectors[] = {
    CollectorId::kRegistryExportSet,
    CollectorId::kConsoleCommandSet,
    CollectorId::kSystemReport,
};
constexpr CollectorId kCodCollectors[] = {CollectorId::kCod};
constexpr CollectorId kZelvantSharedCollectors[] = {CollectorId::kZelvantShared};

// Only the first step keeps its timing line after Stop. Its two names differ in grammatical case
// because off_name completes the "Не могу собрать" sentence.
const SystemStep kSystemSteps[] = {
    {Option::kSisInf, "Информация о системе", "Информацию о системе", kSystemCollectors, true},
    {Option::kCod, "COD", "COD", kCodCollectors, false},
    {Option::kZelvantShared, "Zelvant Shared", "Zelvant Shared", kZelvantSharedCollectors, false},
};

// Cursors rise by kCursorStep from 8, so row i, counted from 0, holds 8 + 4 * i: МиС is row 8 and
// holds 40. A row inserted in the middle shifts every later cursor and kEndStageCursor. Three rows
// share the kVelmar gate, so one option switches them together.
const ProductStage kProductStages[] = {
    {8, Option::kBrakwell, "\r********************* БРАКВЕЛ *********************", false,
     "БРАКВЕЛ", CollectorId::kBrakwell, "БРАКВЕЛ"},
    {12, Option::kVelmar, nullptr, false, "ВЕЛМАР-3D MCAD/AEC ", CollectorId::kVelmar,
     "ВЕЛМАР-3D MCAD/AEC"},
    {16, Option::kVelmar, nullptr, false, "ВЕЛМАР-3D Home ", CollectorId::kVelmarHome,
     "ВЕЛМАР-3D Home"},
    {20, Option::kVelmar, nullptr, false, "ВЕЛМАР-3D Viewer ", CollectorId::kVelmarViewer,
     "ВЕЛМАР-3D Viewer"},
    {24, Option::kPelgrin, nullptr, false, "ПЕЛГРИН ", CollectorId::kPelgrin, "ПЕЛГРИН"},
    {28, Option::kOstrand, nullptr, false, "САПР ТП ОСТРАНД ", CollectorId::kOstrand,
     "САПР ТП ОСТРАНД"},
    {32, Option::kTabulor, nullptr, false, "Справочник технолога ", CollectorId::kTabulor,
     "Справочник технолога"},
    {36, Option::kMr, nullptr, false, "Стандартные Изделия ", CollectorId::kStandardParts,
     "Стандартные Изделия"},
    {40, Option::kMiS, "\r********************* МиС *********************", true,
     "Материалы и Сортаменты ", CollectorId::kMaterials, "Материалы и Сортаменты"},
    {44, std::nullopt, nullptr, false, "Единицы измерения ", CollectorId::kMeasurementUnits,
     "Единицы измерения"},
    {48, Option::kVevAzuv, nullptr, false, "Нормирование материалов ",
     CollectorId::kMaterialNorming, "Нормирование материалов"},
    {52, Option::kVeruDize, nullptr, false, "Нормирование трудозатрат ",
     CollectorId::kLabourNorming, "Нормирование трудозатрат"},
    {56, Option::kBrakwellKb, "\r********************* БРАКВЕЛ:КБ *********************", false,
     "БРАКВЕЛ:КБ ", CollectorId::kBrakwellKb, "БРАКВЕЛ:КБ"},
    {60, Option::kTarnelQuill, "\r********************* Tarnel-Quill *********************", false,
     "Tarnel-Quill ", CollectorId::kTarnelQuill, "Tarnel-Quill"},
    {64, Option::kPgsOrd, "\r********************* БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД *********************",
     false, "БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД ", CollectorId::kBrakwellPgsOrd,
     "БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД"},
    {68, Option::kQuandor, "\r********************* КВАНДОР:MDM *********************", false,
     "КВАНДОР:MDM ", CollectorId::kQuandor, "КВАНДОР:MDM"},
};

}  // namespace

std::span<const SystemStep> SystemSteps() { return kSystemSteps; }

std::span<const ProductStage> ProductStages() { return kProductStages; }

}  // namespace kv
