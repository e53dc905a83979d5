// The materials server of the simulated machine: registration from the
// registry, the answer from [MaterialsServer] of machine.ini, and the
// failures the connection test turns into report lines.

#include "platform/simulated/simulated_materials_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace kv {
namespace {

// The two .reg texts below spell out this same identifier. Change them together, or the cases that
// expect an answer will report the class as not registered.
constexpr char kClass[] = "{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}";
constexpr char kInterface[] = "{E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}";

// The class registered as a local server in the view a 32-bit program sees
// on 64-bit Windows.
constexpr char kRegistered32[] =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}"
    "\\LocalServer32]\n@=\"C:\\\\Materials\\\\Materials.exe\"\n";
// Registered in the 64-bit view only.
constexpr char kRegistered64[] =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}\\LocalServer32]\n"
    "@=\"C:\\\\Materials\\\\Materials.exe\"\n";

// One call and its expected outcome. reg and answer describe the machine, and ok decides which of
// the last three fields count: status for a success, message and system_error for a failure.
struct Case {
  const char* name;
  const char* reg;  // nullptr: the class is not registered
  // Entries for [MaterialsServer], written one by one with Set. An empty list leaves a registered
  // class without any configured answer.
  std::vector<std::pair<const char*, const char*>> answer;
  ComStatusMethod method;
  bool ok;
  int32_t status;        // when ok
  const char* message;   // when not ok
  int32_t system_error;  // when not ok
};

TEST(MaterialsServerPortTest, AnswersFromRegistryAndProfile) {
  // Shared by the cases that ask for the registered class; "other class" passes its own identifier
  // instead.
  const ComStatusMethod call{kClass, kInterface, 19};
  // The failures separate the stages of a call: a class that is not registered fails even with a
  // Status configured, a registered one without an answer fails to execute, and an Interface entry
  // that differs from the one asked for is refused. Registration in either view is enough.
  const std::vector<Case> cases = {
      {"status 0", kRegistered32, {{"Status", "0"}}, call, true, 0, "", 0},
      {"status 4, 64-bit view", kRegistered64, {{"Status", "4"}}, call, true, 4, "", 0},
      {"negative status", kRegistered32, {{"Status", "-7"}}, call, true, -7, "", 0},
      {"interface matches, case aside",
       kRegistered32,
       {{"Status", "2"}, {"Interface", "{e3b09c48-7a1d-4e65-93f2-5c86d04b1a79}"}},
       call,
       true,
       2,
       "",
       0},
      {"failing call",
       kRegistered32,
       {{"Error", "Сервер RPC недоступен"}},
       call,
       false,
       0,
       "Сервер RPC недоступен",
       hresult::kFail},
      {"not registered",
       nullptr,
       {{"Status", "0"}},
       call,
       false,
       0,
       "Класс не зарегистрирован",
       hresult::kClassNotRegistered},
      {"registered but no answer",
       kRegistered32,
       {},
       call,
       false,
       0,
       "Сбой выполнения сервера",
       hresult::kServerExecFailure},
      {"other interface",
       kRegistered32,
       {{"Status", "0"}, {"Interface", "{00000000-0000-0000-C000-000000000046}"}},
       call,
       false,
       0,
       "Интерфейс не поддерживается",
       hresult::kNoInterface},
      {"other class",
       kRegistered32,
       {{"Status", "0"}},
       {"{00000000-1111-2222-3333-444444444444}", kInterface, 19},
       false,
       0,
       "Класс не зарегистрирован",
       hresult::kClassNotRegistered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::MachineBuilder builder;
    if (c.reg != nullptr) builder.Registry(c.reg);
    // Each case builds its own profile, so no answer or registration carries over to the next.
    for (const auto& [key, value] : c.answer) builder.Set("MaterialsServer", key, value);
    std::unique_ptr<SimulatedMachine> machine = builder.Open();
    ASSERT_NE(machine, nullptr);
    // No case expects 12345, so it shows both that a success wrote the result and that a failure
    // did not touch it.
    int32_t status = 12345;
    const Status s = machine->platform().materials_server.CallStatusMethod(c.method, &status);
    EXPECT_EQ(s.ok(), c.ok) << s.ToString();
    if (c.ok) {
      EXPECT_EQ(status, c.status);
    } else {
      EXPECT_EQ(status, 12345);
      // The whole message is compared, not a part of it, because this text ends up in the report
      // lines.
      EXPECT_EQ(s.message(), c.message);
      EXPECT_EQ(s.system_error(), c.system_error);
    }
  }
}

TEST(MaterialsServerPortTest, MalformedStatusStopsTheMachineFromOpening) {
  // A word, a fraction, and 2^32, which is made of digits only but does not fit into 32 bits. The
  // last one would turn into 0, a valid status, if it were cut to its low half.
  for (const char* bad : {"zero", "1.5", "4294967296"}) {
    SCOPED_TRACE(bad);
    kvtest::MachineBuilder builder;
    builder.Set("MaterialsServer", "Status", bad);
    std::unique_ptr<Machine> machine;
    // Calls OpenMachine and not builder.Open(), since the test needs the Status with its message.
    const Status s = OpenMachine(builder.Prepare(), &machine);
    EXPECT_FALSE(s.ok());
    // The message must name both section and entry, so the faulty line of machine.ini can be
    // found.
    EXPECT_NE(s.message().find("[MaterialsServer] Status"), std::string::npos) << s.message();
  }
}

}  // namespace
}  // namespace kv
