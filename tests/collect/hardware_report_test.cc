// hardware.txt: every section from a full machine profile, the sections'
// fallbacks on a bare 32-bit machine without administrator rights, the
// figures and tables as cases, and the failures the report survives.

#include "collect/system/hardware_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collect/system/hardware_facts.h"
#include "platform/error.h"
#include "platform/forwarding.h"
#include "tests/support/platform_with.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using kvtest::RecordingProcesses;

constexpr char kFullRegistry[] =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System]\n"
    "\"SystemBiosVersion\"=hex(7):41,00,00,00,00,00\n"
    "\"SystemBiosDate\"=\"06/15/18\"\n\n"
    "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS]\n"
    "\"BaseBoardManufacturer\"=\"ASUSTeK COMPUTER INC.\"\n"
    "\"BaseBoardProduct\"=\"PRIME B360M-A\"\n\n"
    "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\n"
    "\"ProcessorNameString\"=\"Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz\"\n"
    "\"Identifier\"=\"Intel64 Family 6 Model 158 Stepping 10\"\n\n"
    "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
    "\"\\\\Device\\\\Serial0\"=\"COM1\"\n"
    "\"\\\\Device\\\\Serial1\"=\"COM3\"\n";

// Each test fills builder_, calls Open(), runs WriteHardwareSections() on the context and then
// examines the report, the log or the recorded processes. A test that replaces the system port
// opens the machine itself and calls Wire() with its own object.
class HardwareReportTest : public ::testing::Test {
 protected:
  // Opens the machine, wraps its processes and system ports, and creates
  // the workspace.
  void Open() {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    Wire(nullptr);
  }
  // A null system leaves the machine's own in place, which is how the values set in the builder's
  // Hardware section reach the report. A replacement is passed as a bare pointer and stays owned
  // by the caller, so it must live until the report is written.
  void Wire(System* system) {
    Platform& p = machine_->platform();
    // Built in dependency order: the recorder wraps the machine's processes, the platform points
    // to the recorder, and the context is made from the platform.
    processes_ = std::make_unique<RecordingProcesses>(p.processes);
    platform_ = std::make_unique<Platform>(
        kvtest::PlatformWith(p, {.processes = processes_.get(), .system = system}));
    tc_ = std::make_unique<kvtest::TestContext>(*platform_);
    // Needed by every report; MissingWorkspaceRaises removes it again to see the failure.
    ASSERT_TRUE(p.files.CreateDirectory(tc_->ctx().Workspace()).ok());
  }

  // hardware.txt in UTF-8, and its lines (split at CR LF only: a lone CR
  // belongs to its line).
  std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    const std::string text = Report();
    size_t start = 0;
    // For "a\r\n\rb\r\n" this gives "a" and "\rb": the lone CR stays at the head of its line,
    // which is why some expected headings begin with \r.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
      lines.push_back(text.substr(start, at - start));
      start = at + 2;
    }
    // Text after the last CR LF would not be in the returned lines, so it is caught here: start
    // must have reached the end of the file.
    EXPECT_EQ(start, text.size()) << "the file ends with CR LF";
    return lines;
  }
  std::string Report() {
    std::string bytes;
    // Non-fatal because gtest's ASSERT macros work only in functions returning void.
    EXPECT_TRUE(
        platform_->files.ReadFileBytes(tc_->ctx().WorkspaceFile("hardware.txt"), &bytes).ok());
    // The file is written in code page 1251, while the expected texts are UTF-8 literals.
    return platform_->codepages.ToUtf8(bytes, 1251);
  }

  kvtest::MachineBuilder builder_;
  // The members are declared in the order they depend on each other, so destruction runs from the
  // context back to the machine.
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<RecordingProcesses> processes_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<kvtest::TestContext> tc_;
};

TEST_F(HardwareReportTest, WritesEverySectionOfAFullMachine) {
  // The values are chosen to show how figures are converted. C: has 1000 GiB and needs a thousands
  // separator, E: has 1.5 GiB and is shown as 2, and the 8589934592 bytes of memory are 8192 MiB,
  // shown as 8193. There are two IP addresses, of which the report gives the first, and the MAC
  // address is in lower case but reported in upper case.
  builder_.Registry(kFullRegistry)
      .Set("Hardware", "Processors", "6")
      .Set("Hardware", "MemoryTotal", "8589934592")
      .Set("Hardware", "MemoryAvailable", "3221225472")
      .Set("Hardware", "MemoryLoad", "62")
      .Set("Hardware", "ScreenWidth", "1920")
      .Set("Hardware", "ScreenHeight", "1080")
      .Set("Hardware", "WorkArea", "0, 0, 1920, 1040")
      .Set("Hardware", "DisplayDevices", "NVIDIA GeForce GTX 1060; NVIDIA GeForce GTX 1060")
      .Set("Hardware", "IpAddress", "192.168.1.20; 10.0.0.5")
      .Set("Hardware", "MacAddress", "00-1a-2b-3c-4d-5e")
      .Set("Drives", "A.Type", "Removable")
      .Set("Drives", "C.Size", "1073741824000")
      .Set("Drives", "C.Free", "536870912000")
      .Set("Drives", "D.Type", "CDROM")
      .Set("Drives", "E", "drives/E")
      .Set("Drives", "E.Type", "Remote")
      .Set("Drives", "E.Size", "1610612736")
      .Set("Drives", "E.Free", "0")
      .Set("Drives", "E.FileSystem", "FAT32");
  Open();
  // Set before the report is written, because the section traces are checked below.
  tc_->log.SetDebugMode(true);

  WriteHardwareSections(tc_->ctx());

  const std::string nbsp = "\u00A0";
  // The whole file is compared, so spacing, lone CRs and section order all count. The work area is
  // set as 0, 0, 1920, 1040 but printed with its last two numbers exchanged.
  EXPECT_EQ(Report(),
            "Процессор:\r\n"
            "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz\r\n"
            "Intel64 Family 6 Model 158 Stepping 10\r\n"
            "Количество ядер процессора: 6\r\n"
            "\rМатеринская плата:\r\n"
            "версия БИОС: \r\n"
            "дата БИОС: 06/15/18\r\n"
            "производитель: ASUSTeK COMPUTER INC.\r\n"
            "модель: PRIME B360M-A\r\n"
            " \r\n"
            "Память:\r\n"
            "8193 Мб -- Всего физической памяти (в байтах): 8589934592\r\n"
            "3073 Мб -- Доступно физической памяти (в байтах): 3221225472\r\n"
            "Память загружена на 62%\r\n"
            " \r\n"
            "Логические разделы: \r\n"
            "    A:\\ Removable\t - DiskSize: 0 Gb\t - DiskFree: 0 Gb []\r\n"
            "    C:\\ Fixed\t - DiskSize: 1" +
                nbsp +
                "000 Gb\t - DiskFree: 500 Gb [NTFS]\r\n"
                "    D:\\ CD-ROM\t - DiskSize: 0 Gb\t - DiskFree: 0 Gb []\r\n"
                "    E:\\ Remote\t - DiskSize: 2 Gb\t - DiskFree: 0 Gb [FAT32]\r\n"
                "\rВ системе используется стандартный шрифт = 96\r\n"
                " \r\n"
                "Видеокарта: \r\n"
                "    NVIDIA GeForce GTX 1060\r\n"
                "    NVIDIA GeForce GTX 1060\r\n"
                "\rРазрешение экрана: 1920 x 1080\r\n"
                "Рабочая область: 0 x 0 x 1040 x 1920\r\n"
                " \r\n"
                "Компьютер подключен к сети (+)\r\n"
                "IP: 192.168.1.20\r\n"
                "MAC: 00-1A-2B-3C-4D-5E\r\n"
                " \r\n"
                "COM: \r\n"
                "    COM1\r\n"
                "    COM3\r\n");
  // Nothing may stay behind in the shared buffer once the report has been saved.
  EXPECT_TRUE(tc_->scratch_buffer.empty());
  // The multi-string BIOS version is reported as unreadable, the DxDiag
  // report is started, and each section is traced in order.
  const std::vector<std::string> log = tc_->LogLines();
  EXPECT_THAT(log, Contains(HasSubstr("[RegSet32]")));
  // Fatal, because the next line indexes the first element.
  ASSERT_EQ(processes_->started.size(), 1u);
  EXPECT_THAT(processes_->started[0], HasSubstr("dxdiag"));
  std::vector<std::string> traces;
  for (const std::string& line : log) {
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("... + ", 0) == 0) traces.push_back(line);
  }
  // ElementsAre fixes both the order and the number of traces: a new section, or a moved one, has
  // to be entered here.
  EXPECT_THAT(traces, ElementsAre("... + Процессор ...", "... + Мат.плата ...", "... + Память ...",
                                  "... + Системные диски ...", "... + Крупный/мелкий шрифт ...",
                                  "... + Информация о видеокарте ...",
                                  "... + Разрешение экрана + Рабочая область ...",
                                  "... + Компьютер подключен к сети? ...", "... + IP и MAC ...",
                                  "... + hardware.txt ..."));
}

// A bare 32-bit machine without administrator rights: empty registry values
// give empty fields, the serial ports key denies access silently, a large
// font, no network, no display device, no adapter.
TEST_F(HardwareReportTest, BareMachineWithoutRightsGivesTheFallbackLines) {
  // The access rule is set on DEVICEMAP, the parent of the key that is read, and the user is no
  // administrator. COM1 is in the registry, yet the report must end with an empty port list.
  builder_.Set("Machine", "Is64Bit", "0")
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess", "HKLM\\HARDWARE\\DEVICEMAP", "Administrator")
      .Registry(
          "Windows Registry Editor Version 5.00\n\n"
          "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
          "\"\\\\Device\\\\Serial0\"=\"COM1\"\n")
      .Set("Hardware", "Dpi", "120")
      .Set("Hardware", "Network", "0")
      .Set("Drives", "C.Size", "0")
      .Set("Drives", "C.Free", "0");
  Open();

  WriteHardwareSections(tc_->ctx());

  const std::vector<std::string> lines = ReportLines();
  // Figures not set above, such as 4 processors and 50% memory load, come from the builder's
  // defaults. The available 4294967296 bytes are 4096 MiB, printed as 4097.
  EXPECT_THAT(
      lines,
      ElementsAre("Процессор:", "", "", "Количество ядер процессора: 4", "\rМатеринская плата:",
                  "версия БИОС: ", "дата БИОС: ", "производитель: ", "модель: ", " ",
                  "Память:", "8193 Мб -- Всего физической памяти (в байтах): 8589934592",
                  "4097 Мб -- Доступно физической памяти (в байтах): 4294967296",
                  "Память загружена на 50%", " ", "Логические разделы: ",
                  "    C:\\ Fixed\t - DiskSize: 0 Gb\t - DiskFree: 0 Gb [NTFS]",
                  "\rВ системе используется КРУПНЫЙ шрифт > 120", " ", "Видеокарта: ",
                  "\rРазрешение экрана: 1920 x 1080", "Рабочая область: 0 x 0 x 1040 x 1920", " ",
                  "Компьютер не подключен к сети (-)", "IP: ", "MAC: mac not found", " ", "COM: "));
  // A refused serial ports key is an expected condition and must leave no [COM] line, unlike a
  // value of the wrong type, which is logged.
  EXPECT_THAT(tc_->LogLines(), ::testing::Not(Contains(HasSubstr("[COM]"))));
}

TEST_F(HardwareReportTest, SerialPortsAreReadWithoutAdministratorRights) {
  // The key is only read, so a user without rights sees the ports too.
  builder_.Set("Machine", "Administrator", "0")
      .Registry(
          "Windows Registry Editor Version 5.00\n\n"
          "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
          "\"\\\\Device\\\\Serial0\"=\"COM1\"\n");
  Open();

  WriteHardwareSections(tc_->ctx());

  const std::vector<std::string> lines = ReportLines();
  // Guards the iterator arithmetic below: end() - 2 is undefined on a shorter list.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
              ElementsAre("COM: ", "    COM1"));
}

TEST_F(HardwareReportTest, SerialPortValueOfAnotherTypeIsLoggedAndTheFileStillSaved) {
  // The bad value comes second, so the test can tell that the port read before the error is kept.
  builder_.Registry(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
      "\"\\\\Device\\\\Serial0\"=\"COM1\"\n"
      "\"\\\\Device\\\\Serial1\"=dword:00000003\n");
  Open();

  WriteHardwareSections(tc_->ctx());

  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
              ElementsAre("COM: ", "    COM1"));
  EXPECT_THAT(tc_->LogLines(),
              Contains("[COM] [Получить информацию из реестра не удалось] - RegistryError "
                       "ошибка, с сообщением: Invalid data type for '\\Device\\Serial1'"));
}

// A display enumeration that fails: the error is logged, the lines written
// before it stay, and the report goes on.
class FailingDisplay : public SystemWrapper {
 public:
  using SystemWrapper::SystemWrapper;
  // Index 0 succeeds and any other index throws, so the failure strikes after one line has been
  // written. The rest of the system port is inherited from SystemWrapper.
  bool DisplayDeviceString(uint32_t index, std::string* device) override {
    if (index == 0) {
      *device = "Adapter 0";
      return true;
    }
    throw Error("DisplayError", "device enumeration failed");
  }
};

// Open() is not used here, because it would wire the machine's own system. The wrapper needs the
// opened machine, so the order is open, wrap, wire.
TEST_F(HardwareReportTest, VideoErrorIsLoggedAndTheReportGoesOn) {
  builder_.Set("Hardware", "DisplayDevices", "Adapter 0; Adapter 1");
  machine_ = builder_.Open();
  ASSERT_NE(machine_, nullptr);
  FailingDisplay system(machine_->system());
  Wire(&system);

  WriteHardwareSections(tc_->ctx());

  const std::string report = Report();
  // The substring spans both sections: it shows that Adapter 0 was kept, that nothing was written
  // for the failed device, and that the screen section follows at once.
  EXPECT_THAT(report, HasSubstr("Видеокарта: \r\n    Adapter 0\r\n\rРазрешение экрана:"));
  EXPECT_THAT(tc_->LogLines(),
              Contains("[Информация о видеокарте] [Получить информацию не удалось] - "
                       "DisplayError ошибка, с сообщением: device enumeration failed"));
}

TEST_F(HardwareReportTest, MissingWorkspaceRaises) {
  // Open() creates the workspace, so it has to be deleted afterwards for the save to fail. Unlike
  // errors inside a section, this one reaches the caller.
  Open();
  ASSERT_TRUE(platform_->files.DeleteTree(tc_->ctx().Workspace()));
  EXPECT_THROW(WriteHardwareSections(tc_->ctx()), Error);
}

TEST(HardwareFiguresTest, MegabytesRoundTiesToEvenThenAddOne) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // The added one comes after rounding, so zero bytes give 1. The largest value is just under 2^44
  // MiB, rounds up to 17592186044416 and is printed one higher, which also shows that the sum does
  // not wrap.
  const Case cases[] = {
      {0, "1"},
      {1048575, "2"},           // just under 1 MiB rounds up
      {1572864, "3"},           // 1.5 MiB: tie to even 2
      {2621440, "3"},           // 2.5 MiB: tie to even 2
      {2621441, "4"},           // just over the tie
      {8589934592ull, "8193"},  // 8 GiB
      {UINT64_MAX, "17592186044417"},
  };
  for (const Case& c : cases) EXPECT_EQ(MegabytesText(c.bytes), c.text) << c.bytes;
}

// Unlike megabytes, gigabytes get no added one and round halves up, so exactly half a GiB gives 1
// and one byte less gives 0. The separator is passed in and goes between each group of three
// digits.
TEST(HardwareFiguresTest, GigabytesRoundAndGroupThousands) {
  struct Case {
    int64_t bytes;
    const char* separator;
    const char* text;
  };
  // Typed as 64-bit so that products such as 1234567 * kGiB are computed without overflow.
  constexpr int64_t kGiB = 1073741824;
  const Case cases[] = {
      {-1, " ", "0"},  // a failed query
      {0, " ", "0"},
      {kGiB / 2, " ", "1"},  // halves away from zero
      {kGiB / 2 - 1, " ", "0"},
      {999 * kGiB, " ", "999"},
      {1000 * kGiB, " ", "1 000"},
      {1234567 * kGiB, ".", "1.234.567"},
  };
  for (const Case& c : cases) EXPECT_EQ(GigabytesText(c.bytes, c.separator), c.text) << c.bytes;
}

TEST(HardwareFiguresTest, DriveTypeTable) {
  // The position in the list is the drive type code, numbered as Windows GetDriveType returns it,
  // so the order must not change. Code 7 is the first one past the known types and already gives
  // "Unknown".
  const std::vector<std::string> names = {
      "?", "Path does not exists", "Removable", "Fixed", "Remote", "CD-ROM", "RAMDisk", "Unknown"};
  for (uint32_t type = 0; type < names.size(); ++type) {
    EXPECT_EQ(DriveTypeName(type), names[type]) << type;
  }
  EXPECT_EQ(DriveTypeName(0xFFFFFFFFu), "Unknown");
}

// A network whose steps fail one at a time.
class ScriptedNetwork : public Network {
 public:
  Status HostName(std::string* name) override {
    *name = "WS-TEST";
    // The name is filled in even when the step fails, so a caller that ignored the status would go
    // on with it and give an address where the table expects none.
    return fail == 1 ? Status::IOError("no sockets") : Status::OK();
  }
  Status ResolveHost(const std::string&, std::vector<std::string>* a) override {
    *a = {"10.1.2.3", "10.9.9.9"};
    // Two addresses are offered, and the test expects the first.
    return fail == 2 ? Status::NotFound("unknown host") : Status::OK();
  }
  Status EnumerateLanas(std::vector<uint8_t>* lanas) override {
    *lanas = fail == 3 ? std::vector<uint8_t>{} : std::vector<uint8_t>{7, 3};
    // Step 3 fails by an empty list with an OK status: the caller has to handle having no adapter,
    // not only an error.
    return Status::OK();
  }
  Status ResetAdapter(uint8_t lana) override {
    // Recorded before the result is chosen, so the number asked for is known even when the step
    // fails.
    reset_lana = lana;
    return fail == 4 ? Status::IOError("reset") : Status::OK();
  }
  Status AdapterStatus(uint8_t lana, AdapterAddress* a) override {
    status_lana = lana;
    *a = {0x00, 0x0a, 0xbc, 0xde, 0xf0, 0x01};
    // The bytes include 0x00 and 0x0a to show that each is printed as two upper-case digits:
    // 00-0A-BC-DE-F0-01.
    return fail == 5 ? Status::IOError("astat") : Status::OK();
  }
  // Number of the step to fail, from 1 for HostName to 5 for AdapterStatus; 0 lets all of them
  // succeed.
  int fail = 0;
  // Kept as int so that -1, which no uint8_t can hold, means the step was not reached.
  int reset_lana = -1, status_lana = -1;
};

TEST(HardwareAddressesTest, EachFailingStepGivesTheFallback) {
  struct Case {
    int fail;
    const char* ip;
    const char* mac;
  };
  // The two results are independent: steps 1 and 2 empty the IP address and leave the MAC address,
  // while steps 3 to 5 do the reverse.
  const Case cases[] = {
      {0, "10.1.2.3", "00-0A-BC-DE-F0-01"}, {1, "", "00-0A-BC-DE-F0-01"},
      {2, "", "00-0A-BC-DE-F0-01"},         {3, "10.1.2.3", "mac not found"},
      {4, "10.1.2.3", "mac not found"},     {5, "10.1.2.3", "mac not found"},
  };
  for (const Case& c : cases) {
    ScriptedNetwork network;
    network.fail = c.fail;
    EXPECT_EQ(LocalIpAddress(network), c.ip) << c.fail;
    EXPECT_EQ(MacAddress(network), c.mac) << c.fail;
    if (c.fail == 0) {
      // The first adapter of the enumeration is the one asked.
      EXPECT_EQ(network.reset_lana, 7);
      EXPECT_EQ(network.status_lana, 7);
    }
  }
}

}  // namespace
}  // namespace kv
