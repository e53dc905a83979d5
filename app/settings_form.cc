/*
 * Holds the dialog's option controls in one constant table and hands it out as a read-only span,
 * so a caller walks the rows and takes option, group, caption and hint from each. Group captions
 * come from a switch, and the zebra label is built on demand. Nothing here changes at run time, so
 * the functions can be called in any order.
 */
#include "app/settings_form.h"

namespace kv {
namespace {

// Short names for the group column, so that most rows of the table below stay narrow.
constexpr SettingsGroup kC = SettingsGroup::kCollection;
constexpr SettingsGroup kT = SettingsGroup::kTable;
constexpr SettingsGroup kCmp = SettingsGroup::kComparison;
constexpr SettingsGroup kSi = SettingsGroup::kSystemInformation;
constexpr SettingsGroup kX = SettingsGroup::kExtra;

// Fields go by position, and the last two are both bool, so swapping them still compiles. The kMd5
// row ends in false, true: an ordinary control with a rule above it. The kMd5_1 row ends in true,
// false: a radio button without a rule. Rows of one group must stay in display order, because no
// other field records a position.
const SettingsControl kControls[] = {
    {Option::kAll, kC, "Выбрать все ПО", nullptr, false, false},
    {Option::kBrakwell, kC, "БРАКВЕЛ:PLM", nullptr, false, false},
    {Option::kBrakwellKb, kC, "БРАКВЕЛ:КБ", "Система расчета режимов сварки", false, false},
    {Option::kVelmar, kC, "ВЕЛМАР-3D", nullptr, false, false},
    {Option::kLibs, kC, "   Библиотеки и справочники ВЕЛМАР-3D", nullptr, false, false},
    {Option::kPelgrin, kC, "ПЕЛГРИН", nullptr, false, false},
    {Option::kMr, kC, "Стандартные Изделия", "Библиотека / справочник Стандартные Изделия", false,
     false},
    {Option::kOstrand, kC, "САПР ТП ОСТРАНД", nullptr, false, false},
    {Option::kTabulor, kC, "Справочник технолога", "Универсальный технологический справочник",
     false, false},
    {Option::kMiS, kC, "Материалы и Сортаменты", "Библиотека / справочник Материалы и Сортаменты",
     false, false},
    {Option::kVevAzuv, kC, "Нормирование материалов", "Система нормирования материалов", false,
     false},
    {Option::kVeruDize, kC, "Нормирование трудозатрат", "Система трудового нормирования", false,
     false},
    {Option::kTarnelQuill, kC, "Tarnel-Quill", nullptr, false, false},
    {Option::kPgsOrd, kC, "БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД", nullptr, false, false},
    {Option::kQuandor, kC, "КВАНДОР:MDM", nullptr, false, false},
    {Option::kMd5, kC, "Составлять контрольные суммы MD5", nullptr, false, true},
    {Option::kZelvantShared, kC, "Информация о каталоге Zelvant Shared", nullptr, false, false},
    {Option::kCod, kC, "Информация о Каталоге общего доступа (COD)", "Каталог общего доступа",
     false, false},
    {Option::kSisInf, kC, "Информация о системе",
     "Параметры программного и аппаратного обеспечения", false, false},
    {Option::kAutoFit, kT, "Автоподбор", nullptr, false, false},
    {Option::kAutoSort, kT, "Автосортировка", nullptr, false, false},
    {Option::kHighlight, kT, "Выделить цветом", nullptr, false, false},
    {Option::kNotSort, kT, "Не сортировать по столбцу", nullptr, false, false},
    {Option::kZebra, kT, "\"Зебра\"", nullptr, false, false},
    {Option::kDate, kCmp, "Не учитывать дату", nullptr, false, false},
    {Option::kMd5_1, kCmp, "Учитывать md5", nullptr, true, false},
    {Option::kMd5_2, kCmp, "Только по md5", nullptr, true, false},
    {Option::kMd5_3, kCmp, "Не учитывать md5", nullptr, true, false},
    {Option::kNetstat, kSi, "NetStat", nullptr, false, false},
    {Option::kMsOffice, kSi, "Настройки MS Office", nullptr, false, false},
    {Option::kComPlus, kSi, "COM+", nullptr, false, false},
    {Option::kAutoSave, kX, "Автосохранение после сбора", "Возможно не все данные будут сохранены",
     false, false},
    {Option::kMsInfo32, kX, "MSinfo32",
     "\"Сведения о системе\" отображает подробные сведения о конфигурации оборудования, "
     "компонентах и программном обеспечении компьютера, включая драйверы",
     false, false},
    {Option::kZelvantSharedCod, kX, "Важное из \"Zelvant Shared\", \"COD\" и \"Brakwell\"",
     "Файлы в корне \"Zelvant Shared\" и из папок: \\CMC, \\Brakwell, \\Socket Proxy Server, "
     "\\COD\\Etalons, \\COD\\Settings, \\COD\\PluginStore",
     false, false},
};

}  // namespace

const char* SettingsGroupCaption(SettingsGroup group) {
  // Without a default label, a compiler that warns about unhandled enumerators can point here when
  // a group is added.
  switch (group) {
    case SettingsGroup::kCollection:
      return " Настройки сбора информации ";
    case SettingsGroup::kTable:
      return "Таблица";
    case SettingsGroup::kComparison:
      return "Сравнение";
    case SettingsGroup::kSystemInformation:
      return "System information";
    case SettingsGroup::kExtra:
      // These options sit directly in the right-hand group, so they share its caption instead of
      // having their own.
      return kExtraGroupCaption;
  }
  // Reached only by a value outside the enumeration; the result is then an empty string and not
  // nullptr.
  return "";
}

// The span refers to the static table, so it stays valid after the call and its length follows the
// number of rows.
std::span<const SettingsControl> SettingsControls() { return kControls; }

// The position is neither scaled nor clamped: 40 gives "40 %".
std::string ZebraLabel(int position) { return std::to_string(position) + " %"; }

}  // namespace kv
