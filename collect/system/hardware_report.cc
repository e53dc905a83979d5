/*
 * Builds the hardware report line by line in the shared scratch buffer. The section writers append
 * in call order, so that order is the layout of the file. Save writes the whole buffer to the same
 * path and leaves it filled, so each save also holds what the earlier ones wrote. Standard
 * exceptions inside the video and serial port sections are logged and the report goes on, while a
 * failed save raises out of the whole sequence.
 */
#include "collect/system/hardware_report.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "collect/system/command_tables.h"
#include "collect/system/hardware_facts.h"
#include "formats/registry_read.h"
#include "platform/error.h"

namespace kv {
namespace {

constexpr char kFileName[] = "hardware.txt";
constexpr char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr char kSystemKey[] = "HARDWARE\\DESCRIPTION\\System";
constexpr char kBiosKey[] = "HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr char kSerialKey[] = "hardware\\devicemap\\serialcomm";
constexpr char kIndent[] = "    ";

// The mainboard lines: label and the registry value after it.
struct BoardLine {
  const char* label;
  const char* key;
  const char* value;
};
constexpr BoardLine kBoardLines[] = {
    {"версия БИОС: ", kSystemKey, "SystemBiosVersion"},
    {"дата БИОС: ", kSystemKey, "SystemBiosDate"},
    {"производитель: ", kBiosKey, "BaseBoardManufacturer"},
    {"модель: ", kBiosKey, "BaseBoardProduct"},
};

// Adds an entry to the buffer: a CR LF inside it starts a new line there; a
// lone CR stays in the line as a character.
void AddEntry(TextList& buffer, const std::string& entry) {
  size_t start = 0;
  for (size_t at = entry.find("\r\n"); at != std::string::npos; at = entry.find("\r\n", start)) {
    buffer.Add(entry.substr(start, at - start));
    start = at + 2;
  }
  // The rest after the last CR LF is added even when it is empty: "a\r\nb" gives two lines,
  // "a\r\n" gives "a" and an empty line, and an empty entry still gives one line.
  buffer.Add(entry.substr(start));
}

std::string ReadHklmString(CollectContext& ctx, const char* key, const char* value) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, key, "", value);
}

// Writes everything gathered so far without clearing the buffer, so it can be called again as the
// report grows. A failed save becomes an Error that carries the path and the system error code.
void Save(CollectContext& ctx) {
  const std::string path = ctx.WorkspaceFile(kFileName);
  const Status s = ctx.scratch_buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages, path);
  if (!s.ok())
    throw Error(error_kind::kFileCreate, "Cannot create file \"" + path + "\". " + s.message(),
                s.system_error());
}

// The kind and message of a caught error, for the event log.
void Describe(const std::exception& e, std::string* kind, std::string* message) {
  // Only Error carries a kind of its own; any other standard exception is logged under the general
  // kind.
  if (const auto* err = dynamic_cast<const Error*>(&e)) {
    *kind = err->kind();
  } else {
    *kind = error_kind::kGeneral;
  }
  *message = e.what();
}

void WriteProcessor(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  out.Add("Процессор:");
  AddEntry(out, ReadHklmString(ctx, kProcessorKey, "ProcessorNameString"));
  AddEntry(out, ReadHklmString(ctx, kProcessorKey, "Identifier"));
  out.Add("Количество ядер процессора: " +
          std::to_string(ctx.platform.system.NumberOfProcessors()));
  ctx.log.LogTrace("Процессор");
}

void WriteMainboard(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  out.Add("\rМатеринская плата:");
  for (const BoardLine& line : kBoardLines) {
    AddEntry(out, line.label + ReadHklmString(ctx, line.key, line.value));
  }
  out.Add(" ");
  ctx.log.LogTrace("Мат.плата");
}

void WriteMemory(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  // One snapshot serves all the lines below, so the total, the available memory and the load
  // percentage belong to the same moment.
  const MemoryStatus m = ctx.platform.system.GlobalMemoryStatus();
  out.Add("Память:");
  out.Add(MegabytesText(m.total_phys) +
          " Мб -- Всего физической памяти (в байтах): " + std::to_string(m.total_phys));
  out.Add(MegabytesText(m.avail_phys) +
          " Мб -- Доступно физической памяти (в байтах): " + std::to_string(m.avail_phys));
  out.Add("Память загружена на " + std::to_string(m.memory_load) + "%");
  ctx.log.LogTrace("Память");
}

// Makes the line of one drive. The letters A and B keep the preset "0" sizes and empty file
// system, but their drive type is still looked up.
std::string DriveLine(CollectContext& ctx, char letter) {
  Files& files = ctx.platform.files;
  const std::string root = std::string(1, letter) + ":\\";
  std::string size = "0", free = "0", file_system;
  // Floppy drives are never asked: that would spin up (or wait for) the disk.
  if (letter != 'A' && letter != 'B') {
    const std::string separator = ctx.platform.system.ThousandSeparator();
    DiskSpace space;
    int64_t total = -1, available = -1;  // what a failed query reports
    if (files.DiskFreeSpace(root, &space).ok()) {
      total = static_cast<int64_t>(space.total);
      available = static_cast<int64_t>(space.free_to_caller);
    }
    // A failed query leaves -1 byte, which rounds to zero gigabytes, so a drive without a readable
    // disk shows "0" just as a floppy does.
    size = GigabytesText(total, separator);
    free = GigabytesText(available, separator);
    VolumeInfo volume;
    // When the volume query fails the name stays empty and the line ends in "[]".
    if (files.VolumeInformation(root, &volume).ok()) file_system = volume.file_system;
  }
  return std::string(kIndent) + root + " " + DriveTypeText(files, root) + "\t - DiskSize: " + size +
         " Gb\t - DiskFree: " + free + " Gb [" + file_system + "]";
}

void WriteDrives(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  out.Add(" ");
  out.Add("Логические разделы: ");
  const uint32_t drives = ctx.platform.files.LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 stands for A, bit 1 for B and so on: a mask of 0xC lists C and D, and a mask of zero
    // leaves only the heading.
    if ((drives & (1u << i)) != 0) AddEntry(out, DriveLine(ctx, static_cast<char>('A' + i)));
  }
  // Puts the sections up to the drives on disk before the video section starts its external tool
  // and queries the adapters.
  Save(ctx);
  ctx.log.LogTrace("Системные диски");
}

void WriteVideo(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  // The font line, the DxDiag start and the adapter list share one try block: an exception in an
  // earlier step skips the later ones, but lines already added stay. The save after the block runs
  // either way, and its own error is not caught here.
  try {
    out.Add(IsStandardScreenFont(ctx.platform.system)
                ? "\rВ системе используется стандартный шрифт = 96"
                : "\rВ системе используется КРУПНЫЙ шрифт > 120");
    ctx.log.LogTrace("Крупный/мелкий шрифт");
    StartDxDiagCommand(ctx);
    out.Add(" ");
    out.Add("Видеокарта: ");
    std::string device;
    // Adapters are numbered from 0 without gaps, and the first index that yields no device ends
    // the list.
    for (uint32_t i = 0; ctx.platform.system.DisplayDeviceString(i, &device); ++i) {
      AddEntry(out, kIndent + device);
    }
  } catch (const std::exception& e) {
    std::string kind, message;
    Describe(e, &kind, &message);
    ctx.log.LogLine("[Информация о видеокарте] [Получить информацию не удалось] - " + kind +
                    " ошибка, с сообщением: " + message);
  }
  Save(ctx);
  ctx.log.LogTrace("Информация о видеокарте");
}

void WriteScreen(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  System& system = ctx.platform.system;
  out.Add(
      "\rРазрешение экрана: " + std::to_string(system.GetSystemMetrics(system_metric::kCxScreen)) +
      " x " + std::to_string(system.GetSystemMetrics(system_metric::kCyScreen)));
  // Top, left, bottom, right: the order the line has always had.
  const ScreenRect area = system.WorkArea();
  out.Add("Рабочая область: " + std::to_string(area.top) + " x " + std::to_string(area.left) +
          " x " + std::to_string(area.bottom) + " x " + std::to_string(area.right));
  out.Add(" ");
  ctx.log.LogTrace("Разрешение экрана + Рабочая область");
}

void WriteNetwork(CollectContext& ctx) {
  // Only the lowest bit of this metric tells whether a network is present; the other bits must be
  // masked off.
  const bool present = (ctx.platform.system.GetSystemMetrics(system_metric::kNetwork) & 1) != 0;
  ctx.scratch_buffer.Add(present ? "Компьютер подключен к сети (+)"
                                 : "Компьютер не подключен к сети (-)");
  ctx.log.LogTrace("Компьютер подключен к сети?");
}

// A failed lookup does not stop the report: the IP line is then left blank after its label, and
// the MAC line shows the helper's "mac not found".
void WriteAddresses(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  out.Add("IP: " + LocalIpAddress(ctx.platform.network));
  out.Add("MAC: " + MacAddress(ctx.platform.network));
  out.Add(" ");
  ctx.log.LogTrace("IP и MAC");
}

// The text of one value of the serial ports key; raises for a value that
// cannot be read or is not a string.
std::string SerialPortText(RegistryKey& key, const std::string& name) {
  RegValue value;
  if (Status s = key.QueryValue(name, &value); !s.ok()) throw Error(error_kind::kRegistry, s);
  if (value.type != reg_type::kSz && value.type != reg_type::kExpandSz) {
    throw Error(error_kind::kRegistry, "Invalid data type for '" + name + "'");
  }
  std::string text = value.data;
  // Registry strings are usually stored with their terminating NUL, which would otherwise end up
  // in the report: "COM3\0" becomes "COM3".
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

// The key is only read, so it is opened with read access: a user without
// administrator rights sees the ports too.
void WriteSerialPorts(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  out.Add("COM: ");
  try {
    std::unique_ptr<RegistryKey> key;
    // A key that does not open leaves just the heading and is not logged; only exceptions reach
    // the handler below.
    if (ctx.platform.registry
            .OpenKey(RegRoot::kLocalMachine, kSerialKey, RegView::kDefault, RegAccess::kRead, &key)
            .ok()) {
      for (const std::string& name : key->ValueNames()) {
        // The first value that raises ends the loop, so the ports before it stay in the report and
        // those after it are not listed.
        AddEntry(out, kIndent + SerialPortText(*key, name));
      }
    }
  } catch (const std::exception& e) {
    std::string kind, message;
    Describe(e, &kind, &message);
    ctx.log.LogLine("[COM] [Получить информацию из реестра не удалось] - " + kind +
                    " ошибка, с сообщением: " + message);
  }
}

}  // namespace

void WriteHardwareSections(CollectContext& ctx) {
  WriteProcessor(ctx);
  WriteMainboard(ctx);
  WriteMemory(ctx);
  WriteDrives(ctx);
  WriteVideo(ctx);
  WriteScreen(ctx);
  WriteNetwork(ctx);
  WriteAddresses(ctx);
  WriteSerialPorts(ctx);
  // Brings the screen, network, address and serial port lines into the file, since the last save
  // was made after the video section. It must come before the buffer is cleared.
  Save(ctx);
  ctx.scratch_buffer.Clear();
  ctx.log.LogTrace(kFileName);
}

}  // namespace kv
