/*
 * Turns the catalogue objects of one COM+ application into report lines. Each property is fetched
 * through Value and then read as text, number or flag by the three public converters, which accept
 * several stored types for the same property. Child collections are opened and populated by Below
 * and walked with ItemAt. Failures travel as exceptions, so the caller receives either the
 * complete list of lines or none.
 */
#include "collect/system/complus_report.h"

#include <memory>

#include "platform/error.h"

namespace kv {

// Check raises the first kind when the catalogue reports a failure, CannotConvert the second when
// a value was read but has an unsuitable type or text.
const char kComPlusErrorKind[] = "ComPlusError";
const char kVariantErrorKind[] = "VariantError";

namespace {

struct LevelText {
  int64_t value;
  const char* text;
};

constexpr LevelText kAuthentication[] = {
    {0, "Default (По умолчанию) [0]"},
    {1, "None (Отсутствует) [1]"},
    {2, "Connect (Подключиться) [2]"},
    {3, "Call (Связь) [3]"},
    {4, "Packet (Пакет) [4]"},
    {5, "Packet Integrity (Целостности пакетов) [5]"},
    {6, "Packet Privacy (Секретности пакетов) [6]"},
};

constexpr LevelText kImpersonation[] = {
    {0, "Default (По умолчанию) [0]"},   {1, "Anonymous (Аноним) [1]"},
    {2, "Identify (Определить) [2]"},    {3, "Impersonate (Олицетворение) [3]"},
    {4, "Delegate (Делегирование) [4]"},
};

// N is deduced from the array, so one function serves tables of different length. A level without
// a row gives an empty text and no error: ImpersonationText(7) leaves the report line with its
// caption alone.
template <size_t N>
std::string Lookup(const LevelText (&table)[N], int64_t value) {
  for (const LevelText& row : table) {
    if (row.value == value) return row.text;
  }
  return "";
}

void Check(const Status& s) {
  if (!s.ok()) throw Error(kComPlusErrorKind, s);
}

ComPlusValue Value(ComPlusObject& object, const char* property) {
  ComPlusValue v;
  Check(object.Value(property, &v));
  return v;
}

// Naming just two types is enough, because both callers have already returned for integers and
// booleans. Being noreturn, it lets them end without a return statement.
[[noreturn]] void CannotConvert(const ComPlusValue& value, const char* to) {
  const char* from = value.type == ComPlusValue::Type::kString ? "String" : "Empty";
  throw Error(kVariantErrorKind, std::string("Could not convert variant of type (") + from +
                                     ") into type (" + to + ")");
}

// Accepts an optional sign and 1 to 18 digits, nothing else, not even spaces. Any 18-digit number
// fits into int64_t, whose maximum has 19 digits, so stoll cannot throw for overflow. An empty
// text or a lone "+" fails the first test. On false, *n is left untouched.
bool ParseDecimal(const std::string& text, int64_t* n) {
  const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() <= digits || text.size() - digits > 18 ||
      text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return false;
  }
  *n = std::stoll(text);
  return true;
}

// The key is that of the item in parent whose children are wanted. Populate has to run before the
// caller counts or fetches items, since it is what loads them from the catalogue.
std::unique_ptr<ComPlusCollection> Below(ComPlusCollection& parent, const char* name,
                                         const std::string& key) {
  std::unique_ptr<ComPlusCollection> collection;
  Check(parent.GetCollection(name, key, &collection));
  Check(collection->Populate());
  return collection;
}

// The result can be null even when the status is good, so callers test it before use.
std::unique_ptr<ComPlusObject> ItemAt(ComPlusCollection& collection, size_t index) {
  std::unique_ptr<ComPlusObject> object;
  Check(collection.Item(index, &object));
  return object;
}

}  // namespace

std::string ComPlusText(const ComPlusValue& value) {
  switch (value.type) {
    case ComPlusValue::Type::kString:
      return value.text;
    case ComPlusValue::Type::kInteger:
      return std::to_string(value.integer);
    case ComPlusValue::Type::kBoolean:
      return value.boolean ? "True" : "False";
    case ComPlusValue::Type::kEmpty:
      break;
  }
  return "";
}

int64_t ComPlusNumber(const ComPlusValue& value) {
  switch (value.type) {
    case ComPlusValue::Type::kInteger:
      return value.integer;
    case ComPlusValue::Type::kBoolean:
      // -1 is how COM Automation represents true, and the report's tests for "-1" depend on it.
      return value.boolean ? -1 : 0;
    case ComPlusValue::Type::kString:
      if (int64_t n = 0; ParseDecimal(value.text, &n)) return n;
      break;
    case ComPlusValue::Type::kEmpty:
      break;
  }
  CannotConvert(value, "Integer");
}

bool ComPlusFlag(const ComPlusValue& value) {
  switch (value.type) {
    case ComPlusValue::Type::kBoolean:
      return value.boolean;
    case ComPlusValue::Type::kInteger:
      return value.integer != 0;
    case ComPlusValue::Type::kString: {
      int64_t n = 0;
      // Numeric text is tried first, so "0" is false and "-1" is true; only then are the words
      // compared, with ASCII letters lowered by adding 32 ('T' 84 becomes 't' 116).
      if (ParseDecimal(value.text, &n)) return n != 0;
      std::string lower;
      for (char c : value.text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
      if (lower == "true") return true;
      if (lower == "false") return false;
      break;
    }
    case ComPlusValue::Type::kEmpty:
      break;
  }
  CannotConvert(value, "Boolean");
}

std::string AuthenticationText(int64_t level) { return Lookup(kAuthentication, level); }
std::string ImpersonationText(int64_t level) { return Lookup(kImpersonation, level); }

std::vector<std::string> ComPlusApplicationLines(ComPlusCollection& applications,
                                                 ComPlusObject& app) {
  std::vector<std::string> lines;
  lines.push_back("Пользователь, от имени которого запускается приложение: " +
                  ComPlusText(Value(app, "Identity")));
  lines.push_back("Authentication Level for Calls (Уровень проверки подлинности): " +
                  AuthenticationText(ComPlusNumber(Value(app, "Authentication"))));
  lines.push_back("Impersonation Level  (Уровень олицетворения):_____________ " +
                  ImpersonationText(ComPlusNumber(Value(app, "ImpersonationLevel"))));

  // Going through ComPlusNumber before making text brings the stored types to one form: a false
  // boolean and the string "0" both end up as "0".
  const std::string checks = std::to_string(ComPlusNumber(Value(app, "AccessChecksLevel")));
  lines.push_back(checks == "0"
                      ? "Уровень безопасности: Проверка доступа только на уровне процесса [" +
                            checks + "]"
                      : "Уровень безопасности: Проверка доступа на уровне процесса и на уровне "
                        "компонента [" +
                            checks + "]");

  // A true boolean becomes "-1" and selects the first text. A false one becomes "0", and only then
  // is ShutdownAfter read: with a value of 3 the line ends in "3 мин. [0]".
  const std::string forever = std::to_string(ComPlusNumber(Value(app, "RunForever")));
  lines.push_back(forever == "-1"
                      ? "Завершение серверного процесса: Не останавливать при ожидании [" +
                            forever + "]"
                      : "Завершение серверного процесса при ожидании более: " +
                            ComPlusText(Value(app, "ShutdownAfter")) + " мин. [" + forever + "]");

  const std::string crm = std::to_string(ComPlusNumber(Value(app, "CRMEnabled")));
  // Unlike the other settings, this one adds no line when it is off, so the number of lines before
  // the roles varies.
  if (crm == "-1") lines.push_back("Включить компенсирующие диспетчеры ресурсов [" + crm + "]");

  lines.push_back(ComPlusFlag(Value(app, "ApplicationAccessChecksEnabled"))
                      ? "[+] Установлена принудительная проверка доступа на уровне приложения"
                      : "[-] Принудительная проверка доступа на уровне приложения отключена");

  // Both Roles and Components hang off the same application, so one key opens both collections.
  const std::string app_key = app.Key();
  std::unique_ptr<ComPlusCollection> roles = Below(applications, "Roles", app_key);
  for (size_t i = 0; i < roles->Count(); ++i) {
    std::unique_ptr<ComPlusObject> role = ItemAt(*roles, i);
    // A missing role is reported by a line of its own, whereas missing users and components are
    // skipped silently.
    if (role == nullptr) {
      lines.push_back("Role: Роль не существует");
      continue;
    }
    lines.push_back("Role: " + ComPlusText(Value(*role, "Name")));
    // Users are reached from the roles collection with the role's key, not from applications with
    // app_key.
    std::unique_ptr<ComPlusCollection> users = Below(*roles, "UsersInRole", role->Key());
    for (size_t u = 0; u < users->Count(); ++u) {
      std::unique_ptr<ComPlusObject> user = ItemAt(*users, u);
      if (user == nullptr) continue;
      lines.push_back("    " + ComPlusText(Value(*user, "User")));
    }
  }

  lines.push_back("Компоненты: ");
  std::unique_ptr<ComPlusCollection> components = Below(applications, "Components", app_key);
  for (size_t i = 0; i < components->Count(); ++i) {
    std::unique_ptr<ComPlusObject> component = ItemAt(*components, i);
    if (component == nullptr) continue;
    const std::string name = component->Name();
    lines.push_back(name);
    lines.push_back(
        ComPlusFlag(Value(*component, "ComponentAccessChecksEnabled"))
            ? "    [+] Установлена принудительная проверка доступа на уровне компонента " + name
            : "    [-] Принудительная проверка доступа на уровне компонента " + name +
                  " не установлена");
  }
  return lines;
}

}  // namespace kv
