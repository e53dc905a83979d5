// The Win32 COM ports against the test COM servers of this build: the COM+
// catalogue read through IDispatch by Win32ComPlus, and the materials
// server's status method called by Win32MaterialsServer, each answering
// from the INI files beside its DLL. The servers are registered for the
// test's run in the machine's classes (in the view of the test's bitness)
// and removed after it; on a system that has a class of its own the test of
// that class is skipped.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_complus.h"
#include "platform/win32/win32_materials_server.h"

namespace {

constexpr wchar_t kCatalogueClass[] = L"{F618C514-DFB8-11D1-A2CF-00805FC79235}";
constexpr wchar_t kCatalogueProgId[] = L"COMAdmin.COMAdminCatalog";
constexpr wchar_t kMaterialsClass[] = L"{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}";
constexpr char kMaterialsInterface[] = "{E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}";

std::wstring W(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// The build's folder of the servers, by its host path, which Wine shows on
// drive Z:.
std::wstring ServersFolder() {
  std::wstring path = W(KV_COM_SERVERS_DIR);
  if (!path.empty() && path[0] == L'/') {
    for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
    path = L"Z:" + path;
  }
  return path + L"\\";
}

bool SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG rc =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS;
}

bool KeyExists(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str(), 0, KEY_READ,
                    &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

// The servers copied into a folder of their own, where each test writes the
// INI files they answer from; the classes registered while it lives.
class Servers {
 public:
  Servers() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"kv-com-servers-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    folder_ += L"\\";
    copied_ = true;
    for (const wchar_t* dll : {L"complus_catalogue_server.dll", L"materials_server.dll"}) {
      copied_ =
          CopyFileW((ServersFolder() + dll).c_str(), (folder_ + dll).c_str(), FALSE) && copied_;
    }
  }
  ~Servers() {
    for (const std::wstring& key : registered_) {
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str());
    }
    CoFreeUnusedLibraries();
    for (const wchar_t* name : {L"complus_catalogue_server.dll", L"materials_server.dll",
                                L"complus.ini", L"machine.ini"}) {
      DeleteFileW((folder_ + name).c_str());
    }
    RemoveDirectoryW(folder_.c_str());
  }
  Servers(const Servers&) = delete;
  Servers& operator=(const Servers&) = delete;

  bool copied() const { return copied_; }

  // Registers the class's in-process server dll; with prog_id that name
  // too. False when the system has the class already or the registry
  // refuses the keys.
  bool Register(const wchar_t* clsid, const wchar_t* dll, const wchar_t* prog_id = nullptr) {
    const std::wstring class_key = std::wstring(L"CLSID\\") + clsid;
    if (KeyExists(class_key) || (prog_id != nullptr && KeyExists(prog_id))) return false;
    registered_.push_back(class_key);
    if (!SetValue(class_key + L"\\InprocServer32", nullptr, folder_ + dll) ||
        !SetValue(class_key + L"\\InprocServer32", L"ThreadingModel", L"Both")) {
      return false;
    }
    if (prog_id == nullptr) return true;
    registered_.push_back(prog_id);
    return SetValue(std::wstring(prog_id) + L"\\CLSID", nullptr, clsid);
  }

  // The INI file name beside the servers: the UTF-8 text as UTF-16 with a
  // byte-order mark.
  void WriteIni(const wchar_t* name, const std::string& utf8) const {
    const std::wstring text = L"\xFEFF" + W(utf8);
    HANDLE file = CreateFileW((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
              nullptr);
    CloseHandle(file);
  }

 private:
  std::wstring folder_;
  std::vector<std::wstring> registered_;
  bool copied_ = false;
};

std::unique_ptr<kv::ComPlusCollection> Populated(std::unique_ptr<kv::ComPlusCollection> c) {
  EXPECT_TRUE(c->Populate().ok());
  return c;
}

std::vector<std::string> Names(kv::ComPlusCollection& collection) {
  std::vector<std::string> names;
  for (size_t i = 0; i < collection.Count(); ++i) {
    std::unique_ptr<kv::ComPlusObject> object;
    EXPECT_TRUE(collection.Item(i, &object).ok());
    names.push_back(object != nullptr ? object->Name() : "(none)");
  }
  return names;
}

TEST(ComServers, CatalogueReadThroughDispatch) {
  Servers servers;
  ASSERT_TRUE(servers.copied());
  if (!servers.Register(kCatalogueClass, L"complus_catalogue_server.dll", kCatalogueProgId)) {
    GTEST_SKIP() << "the system has a COM+ catalogue of its own, or its classes are read-only";
  }
  servers.WriteIni(L"complus.ini",
                   "[Catalog]\nAvailable = 1\nAdministrator = 0\n"
                   "[Component: Beta / Beta.Server]\n"  // before its application
                   "Key = {CLSID-1}\nComponentAccessChecksEnabled = true\n"
                   "[Application: Alpha]\nKey = {A}\nIdentity = Служба сервера\n"
                   "RunForever = -1\nLarge = 123456789012\n"
                   "[Application: Beta]\nKey = {B}\nRoles = Readers; Writers\n"
                   "ShutdownAfter = 3\nCRMEnabled = FALSE\n"
                   "[Role: beta / READERS]\nUsers = D\\a; D\\Пользователь\n");
  kv::Win32ComPlus complus;
  std::unique_ptr<kv::ComPlusCatalog> catalog;
  ASSERT_TRUE(complus.CreateCatalog(&catalog).ok());
  std::unique_ptr<kv::ComPlusCollection> apps;
  ASSERT_TRUE(catalog->GetCollection("Applications", &apps).ok());
  EXPECT_EQ(apps->Count(), 0u);  // not yet populated
  apps = Populated(std::move(apps));
  ASSERT_EQ(Names(*apps), (std::vector<std::string>{"Alpha", "Beta"}));
  std::unique_ptr<kv::ComPlusObject> alpha, beta, none;
  ASSERT_TRUE(apps->Item(0, &alpha).ok());
  ASSERT_TRUE(apps->Item(1, &beta).ok());
  EXPECT_EQ(apps->Item(2, &none).code(), kv::Status::Code::kInvalidArgument);
  EXPECT_EQ(alpha->Key(), "{A}");
  EXPECT_EQ(beta->Key(), "{B}");

  // Each value with the type the file's text gives it.
  using Type = kv::ComPlusValue::Type;
  const struct {
    kv::ComPlusObject* object;
    const char* property;
    Type type;
    std::string text;
    int64_t integer;
    bool boolean;
  } values[] = {
      {alpha.get(), "Identity", Type::kString, "Служба сервера", 0, false},
      {alpha.get(), "RunForever", Type::kInteger, "", -1, false},
      {alpha.get(), "Large", Type::kInteger, "", 123456789012, false},
      {beta.get(), "shutdownafter", Type::kInteger, "", 3, false},
      {beta.get(), "CRMEnabled", Type::kBoolean, "", 0, false},
      {beta.get(), "Name", Type::kString, "Beta", 0, false},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.property);
    kv::ComPlusValue value;
    ASSERT_TRUE(v.object->Value(v.property, &value).ok());
    EXPECT_EQ(value.type, v.type);
    EXPECT_EQ(value.text, v.text);
    EXPECT_EQ(value.integer, v.integer);
    EXPECT_EQ(value.boolean, v.boolean);
  }
  kv::ComPlusValue value;
  EXPECT_TRUE(beta->Value("Identity", &value).IsNotFound());

  // The collections below an object, reached by its key in any case.
  std::unique_ptr<kv::ComPlusCollection> roles, users, components, empty;
  ASSERT_TRUE(apps->GetCollection("Roles", "{b}", &roles).ok());
  roles = Populated(std::move(roles));
  EXPECT_EQ(Names(*roles), (std::vector<std::string>{"Readers", "Writers"}));
  std::unique_ptr<kv::ComPlusObject> readers;
  ASSERT_TRUE(roles->Item(0, &readers).ok());
  ASSERT_TRUE(roles->GetCollection("UsersInRole", readers->Key(), &users).ok());
  users = Populated(std::move(users));
  std::vector<std::string> user_names;
  for (size_t i = 0; i < users->Count(); ++i) {
    std::unique_ptr<kv::ComPlusObject> user;
    ASSERT_TRUE(users->Item(i, &user).ok());
    ASSERT_TRUE(user->Value("User", &value).ok());
    user_names.push_back(value.text);
  }
  EXPECT_EQ(user_names, (std::vector<std::string>{"D\\a", "D\\Пользователь"}));
  ASSERT_TRUE(apps->GetCollection("Components", "{B}", &components).ok());
  components = Populated(std::move(components));
  EXPECT_EQ(Names(*components), (std::vector<std::string>{"Beta.Server"}));
  std::unique_ptr<kv::ComPlusObject> component;
  ASSERT_TRUE(components->Item(0, &component).ok());
  EXPECT_EQ(component->Key(), "{CLSID-1}");
  ASSERT_TRUE(component->Value("ComponentAccessChecksEnabled", &value).ok());
  EXPECT_EQ(value.type, Type::kBoolean);
  EXPECT_TRUE(value.boolean);
  // An object the collection does not have: an empty collection.
  ASSERT_TRUE(apps->GetCollection("Roles", "{no such key}", &empty).ok());
  empty = Populated(std::move(empty));
  EXPECT_EQ(empty->Count(), 0u);
}

TEST(ComServers, MaterialsStatusMethodAndItsFailures) {
  Servers servers;
  ASSERT_TRUE(servers.copied());
  if (!servers.Register(kMaterialsClass, L"materials_server.dll")) {
    GTEST_SKIP() << "the system has the materials server's class, or its classes are read-only";
  }
  const kv::ComStatusMethod method = {"{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}", kMaterialsInterface,
                                      19};
  const struct {
    const char* section;
    const char* interface_id;  // null: the vendor's
    int32_t status;            // when hresult is 0
    int32_t hresult;
  } cases[] = {
      {"Interface = {E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}\nStatus = 2\n", nullptr, 2, 0},
      {"Status = -7\n", nullptr, -7, 0},
      {"Interface = {E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}\nStatus = 2\n",
       "{0E7B3A52-9C1D-4F86-A2B4-7D5E6F809A1B}", 0, kv::hresult::kNoInterface},
      {"Error = the database cannot be reached\n", nullptr, 0, kv::hresult::kFail},
      {"", nullptr, 0, kv::hresult::kServerExecFailure},
  };
  kv::Win32MaterialsServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    servers.WriteIni(L"machine.ini",
                     std::string("[Machine]\nName = WS\n\n[MaterialsServer]\n") + c.section);
    kv::ComStatusMethod call = method;
    if (c.interface_id != nullptr) call.interface_id = c.interface_id;
    int32_t status = 12345;
    const kv::Status s = server.CallStatusMethod(call, &status);
    if (c.hresult != 0) {
      EXPECT_EQ(s.system_error(), c.hresult) << s.ToString();
      EXPECT_EQ(status, 12345);
    } else {
      ASSERT_TRUE(s.ok()) << s.ToString();
      EXPECT_EQ(status, c.status);
    }
  }
}

}  // namespace
