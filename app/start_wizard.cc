/*
 * Turns the wizard's radio buttons into an action for the window, with the settings as the one
 * place where the choice is kept. SelectWizardChoice writes the ticks, SelectedWizardChoice reads
 * them back, and WizardOutcome maps the answer to an action and a collection variant. All three
 * depend on kChoices, directly or through one another.
 */
#include "app/start_wizard.h"

namespace kv {
namespace {

const char* const kTextLines[] = {
    "   Kvinta! не собирает конфиденциальную информацию и самостоятельно не отсылает ее.",
    "   Собранная информация доступна для просмотра в каталоге %Temp%\\KV_Temp (кнопка "
    "\"Открыть каталог с разультатами\").",
    "   Результат работы программы - файл с расширением \"kv\" (\"cab\" - архив, м.б. открыт, "
    "например 7z или ассоциативно Kvinta!).",
};

const WizardChoice kChoices[] = {
    {Option::kRbPo, "Сбор информации о системе и установленном ПО ЗЕЛВАНТ"},
    {Option::kRbPoLibs,
     "Сбор информации о системе и установленном ПО ЗЕЛВАНТ (включая информацию о библиотеках "
     "ВЕЛМАР)"},
    {Option::kRbTools, "Настроить Kvinta! и начать сбор информации"},
    {Option::kRbOpen, "Открыть kv файл"},
};

}  // namespace

std::span<const char* const> WizardTextLines() { return kTextLines; }
std::span<const WizardChoice> WizardChoices() { return kChoices; }

Option SelectedWizardChoice(const Settings& settings) {
  // Table order decides when several keys are ticked: with kRbTools and kRbOpen both set, kRbTools
  // wins.
  for (const WizardChoice& choice : kChoices) {
    if (settings.Get(choice.option)) return choice.option;
  }
  return kChoices[0].option;
}

void SelectWizardChoice(Settings& settings, Option choice) {
  // Passes false for the other keys as well, so that an earlier tick does not win the search in
  // SelectedWizardChoice.
  for (const WizardChoice& c : kChoices) settings.Set(c.option, c.option == choice);
}

WizardAction WizardOutcome(const Settings& settings, bool go_on) {
  // The empty braces take the member defaults, kNothing and kBySettings.
  if (!go_on) return {};
  switch (SelectedWizardChoice(settings)) {
    case Option::kRbPoLibs:
      return {WizardAction::kStart, CollectionVariant::kWithLibraries};
    case Option::kRbTools:
      return {WizardAction::kSettingsThenStart, CollectionVariant::kBySettings};
    case Option::kRbOpen:
      return {WizardAction::kOpenResult, CollectionVariant::kBySettings};
    // Covers kRbPo, which is also the answer when nothing is ticked.
    default:
      return {WizardAction::kStart, CollectionVariant::kSystemAndProducts};
  }
}

}  // namespace kv
