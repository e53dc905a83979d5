// kvinta-cli.exe on Windows, started as a customer starts it: a machine
// profile is refused, --temp is the temporary folder, and the slots of a
// running copy of the program (which holds the slots' claim) are left alone.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/slots_claim.h"

namespace {

std::wstring W(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// The program built beside this test; the build names it by its host path,
// which Wine shows on drive Z:.
std::wstring CliPath() {
  std::wstring path = W(KV_CLI_EXE);
  if (!path.empty() && path[0] == L'/') {
    for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
    path = L"Z:" + path;
  }
  return path;
}

struct Outcome {
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;  // standard output and error
};

// Runs kvinta-cli.exe with arguments, its output into a pipe, and reads
// that to its end: the end comes when the program and everything that
// inherited its output have closed it, so nothing it printed is missed.
Outcome RunCli(const std::wstring& arguments) {
  Outcome outcome;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return outcome;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = startup.hStdError = write_end;
  std::wstring line = L"\"" + CliPath() + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (started) {
    CloseHandle(process.hThread);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      outcome.output.append(buffer, got);
    }
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &outcome.exit_code);
    } else {
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return outcome;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class CliOnWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = std::wstring(temp) + L"kv-cli-test-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    slots_ = folder_ + L"\\slots";
    CreateDirectoryW(slots_.c_str(), nullptr);
    CreateDirectoryW((slots_ + L"\\KV_Temp").c_str(), nullptr);
    marker_ = slots_ + L"\\KV_Temp\\result.txt";
    HANDLE h = CreateFileW(marker_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  void TearDown() override {
    DeleteFileW(marker_.c_str());
    RemoveDirectoryW((slots_ + L"\\KV_Temp").c_str());
    RemoveDirectoryW((slots_ + L"\\KV_Temp2").c_str());
    DeleteFileW((slots_ + L"\\Kvinta.ini").c_str());
    RemoveDirectoryW(slots_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring folder_, slots_, marker_;
};

TEST_F(CliOnWindowsTest, RefusesAMachineProfile) {
  const Outcome r = RunCli(L"collect --machine C:\\profiles\\demo --temp \"" + slots_ + L"\"");
  EXPECT_EQ(r.exit_code, 1u) << r.output;
  EXPECT_NE(r.output.find("leave out --machine"), std::string::npos) << r.output;
  EXPECT_TRUE(Exists(marker_));
}

TEST_F(CliOnWindowsTest, TakesTheTemporaryFolderFromTemp) {
  const Outcome r = RunCli(L"clear --temp \"" + slots_ + L"\"");
  EXPECT_EQ(r.exit_code, 0u) << r.output;
  EXPECT_FALSE(Exists(marker_)) << "clear leaves the slots of --temp";
}

TEST_F(CliOnWindowsTest, LeavesTheSlotsOfARunningCopyAlone) {
  {
    // What kvinta.exe holds while it runs.
    const std::unique_ptr<kv::SlotsClaim> running = kv::ClaimSlots();
    ASSERT_FALSE(running->OtherCopyOwnsSlots());
    const Outcome r = RunCli(L"clear --temp \"" + slots_ + L"\"");
    EXPECT_EQ(r.exit_code, 1u) << r.output;
    EXPECT_NE(r.output.find("another copy of Kvinta! is running"), std::string::npos) << r.output;
    EXPECT_TRUE(Exists(marker_)) << "a second program deleted the slots of the first";
  }
  // The first copy has ended: the slots are free again.
  const Outcome r = RunCli(L"clear --temp \"" + slots_ + L"\"");
  EXPECT_EQ(r.exit_code, 0u) << r.output;
  EXPECT_FALSE(Exists(marker_));
}

TEST(SlotsClaimTest, TheSecondClaimSeesTheFirst) {
  const std::unique_ptr<kv::SlotsClaim> first = kv::ClaimSlots();
  const std::unique_ptr<kv::SlotsClaim> second = kv::ClaimSlots();
  EXPECT_FALSE(first->OtherCopyOwnsSlots());
  EXPECT_TRUE(second->OtherCopyOwnsSlots());
}

}  // namespace
