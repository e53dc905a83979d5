/*
 * Builds a single cabinet from a directive file by driving FCI and reports each stage to a
 * listing. RunFciMakecab parses the directives, plans the cabinet and checks every input before it
 * creates the FCI context. It then adds the files one by one, flushes the cabinet and destroys the
 * context. FCI does its memory and file work through the callbacks above it, which receive the
 * shared FciContext as pv. That context carries the temporary folder, the listing and the name
 * flag of the current file, so it has to outlive the FCI handle. A failure writes an error line
 * and gives exit code 1.
 */
#include "platform/win32/fci_cabinet.h"

#include "platform/win32/win32_common.h"

#include <fci.h>
#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/makecab_directives.h"
#include "platform/utf.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

// The listing the caller watches: every line is appended and flushed at
// once, as a console program's redirected output grows.
class Listing {
 public:
  // CREATE_ALWAYS empties a listing left by an earlier run, and FILE_SHARE_READ lets another
  // process read this one while it grows. With an empty path, or when the open fails, file_ stays
  // INVALID_HANDLE_VALUE and Write drops its text.
  explicit Listing(const std::string& path) {
    if (!path.empty()) {
      file_ = CreateFileW(win32::FilePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
  }
  ~Listing() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  // Writes text in the console's code page (the OEM page), as a console
  // program's redirected output is.
  void Write(const std::string& text) {
    if (file_ == INVALID_HANDLE_VALUE || text.empty()) return;
    const std::wstring wide = Wide(text);
    // The first call only measures and the second converts. The length is passed explicitly, so no
    // terminating zero ends up in the listing.
    const int n = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
      WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                          nullptr, nullptr);
    }
    DWORD written = 0;
    WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// FCI's callbacks. File names reach them as UTF-8 (the names we hand to FCI
// are ours), so every open goes through the W functions.
struct FciContext {
  // Where FciTempFile places its files; RunFciMakecab fills it before FCICreate.
  std::string temp_folder;
  Listing* listing = nullptr;
  bool name_is_utf8 = false;  // the stored name of the file being added
};

FNFCIALLOC(FciAlloc) { return std::malloc(cb); }
FNFCIFREE(FciFree) { std::free(memory); }

FNFCIOPEN(FciOpen) {
  (void)pmode;
  (void)pv;
  // _O_RDONLY is zero and cannot be tested as a bit, so reading is what remains when neither write
  // flag is set.
  DWORD access = GENERIC_READ;
  if ((oflag & _O_RDWR) != 0) {
    access = GENERIC_READ | GENERIC_WRITE;
  } else if ((oflag & _O_WRONLY) != 0) {
    access = GENERIC_WRITE;
  }
  DWORD creation = OPEN_EXISTING;
  if ((oflag & _O_CREAT) != 0) {
    // _O_EXCL is tested before _O_TRUNC, so an exclusive create fails on an existing file instead
    // of emptying it. _O_CREAT with _O_TRUNC gives CREATE_ALWAYS; _O_CREAT alone gives
    // OPEN_ALWAYS, which keeps the contents.
    creation = (oflag & _O_EXCL) != 0    ? CREATE_NEW
               : (oflag & _O_TRUNC) != 0 ? CREATE_ALWAYS
                                         : OPEN_ALWAYS;
  } else if ((oflag & _O_TRUNC) != 0) {
    creation = TRUNCATE_EXISTING;
  }
  // A file a console command is still writing is read along with it.
  HANDLE h =
      CreateFileW(win32::FilePath(pszFile).c_str(), access,
                  access == GENERIC_READ ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ,
                  nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  // The Win32 handle itself serves as FCI's file handle; the read, write, seek and close callbacks
  // cast it back.
  return reinterpret_cast<INT_PTR>(h);
}

FNFCIREAD(FciRead) {
  (void)pv;
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(hf), memory, cb, &got, nullptr)) {
    *err = static_cast<int>(GetLastError());
    return static_cast<UINT>(-1);
  }
  return got;
}

FNFCIWRITE(FciWrite) {
  (void)pv;
  DWORD put = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(hf), memory, cb, &put, nullptr)) {
    *err = static_cast<int>(GetLastError());
    return static_cast<UINT>(-1);
  }
  return put;
}

FNFCICLOSE(FciClose) {
  (void)pv;
  if (!CloseHandle(reinterpret_cast<HANDLE>(hf))) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  return 0;
}

FNFCISEEK(FciSeek) {
  (void)pv;
  // SEEK_SET, SEEK_CUR and SEEK_END have the same values 0, 1 and 2 as FILE_BEGIN, FILE_CURRENT
  // and FILE_END, so seektype passes through unchanged.
  const DWORD r =
      SetFilePointer(reinterpret_cast<HANDLE>(hf), dist, nullptr, static_cast<DWORD>(seektype));
  if (r == INVALID_SET_FILE_POINTER) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  return static_cast<__LONG32>(r);
}

FNFCIDELETE(FciDelete) {
  (void)pv;
  if (!DeleteFileW(win32::FilePath(pszFile).c_str())) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  return 0;
}

FNFCIGETTEMPFILE(FciTempFile) {
  auto* ctx = static_cast<FciContext*>(pv);
  // The process id keeps names of different processes apart and the counter those within one
  // process, also across threads. Process 1234 gets kvfci1234_1.tmp first, then kvfci1234_2.tmp.
  static std::atomic<unsigned> sequence{0};
  const std::string name =
      JoinWindowsPath(ctx->temp_folder, "kvfci" + std::to_string(GetCurrentProcessId()) + "_" +
                                            std::to_string(++sequence) + ".tmp");
  // The terminating zero has to fit as well. Only a name is produced here; the file comes into
  // being when FCI opens it.
  if (name.size() + 1 > static_cast<size_t>(cbTempName)) return FALSE;
  std::memcpy(pszTempName, name.c_str(), name.size() + 1);
  return TRUE;
}

FNFCIFILEPLACED(FciFilePlaced) {
  (void)pccab;
  (void)pszFile;
  (void)cbFile;
  (void)fContinuation;
  (void)pv;
  return 0;
}

FNFCIGETNEXTCABINET(FciNextCabinet) {
  (void)pccab;
  (void)cbPrevCab;
  (void)pv;
  // Refusing a next cabinet makes FCI fail rather than split the output.
  return FALSE;  // one cabinet only
}

FNFCISTATUS(FciStatus) {
  (void)cb1;
  (void)cb2;
  auto* ctx = static_cast<FciContext*>(pv);
  // A dot per block compressed keeps the listing growing while a large
  // file is taken in.
  if (typeStatus == statusFile && ctx->listing != nullptr) ctx->listing->Write(".");
  return 0;
}

FNFCIGETOPENINFO(FciOpenInfo) {
  auto* ctx = static_cast<FciContext*>(pv);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(win32::FilePath(pszName).c_str(), GetFileExInfoStandard, &data)) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  // Cabinets store DOS date and time in local time, while the file system keeps UTC, hence the
  // conversion before the split into pdate and ptime.
  FILETIME local;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, pdate, ptime);
  *pattribs =
      static_cast<USHORT>(data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  // The flag describes the stored name, not pszName, so it comes from the context, where the add
  // loop sets it for each file.
  if (ctx->name_is_utf8) *pattribs |= _A_NAME_IS_UTF;
  // FCI reads the file through the handle returned here and closes it with FciClose.
  return FciOpen(pszName, _O_RDONLY | _O_BINARY, 0, err, pv);
}

}  // namespace

int RunFciMakecab(const std::vector<std::string>& args, const std::string& current_dir,
                  const std::string& listing_path) {
  Listing listing(listing_path);
  // Writes the error line and yields the exit code, so the early exits can return it directly.
  const auto fail = [&](std::string_view message) {
    listing.Write(MakecabErrorLine(message));
    return 1;
  };
  const std::string directive_path = MakecabDirectiveFile(args);
  if (directive_path.empty()) return fail(kMakecabNoDirectiveFile);
  listing.Write("Kvinta cabinet maker (cabinet.dll)\r\n\r\n");

  // The directive file is ANSI text.
  std::string bytes;
  {
    HANDLE h = CreateFileW(win32::FilePath(InWindowsFolder(current_dir, directive_path)).c_str(),
                           GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      return fail("cannot read the directive file " + directive_path + ": " +
                  win32::SystemMessage(GetLastError()));
    }
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
  }
  std::wstring wide;
  if (!bytes.empty()) {
    // The byte count is explicit, so n holds no terminating zero and wide is exactly the text.
    const int n =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    wide.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  }
  MakecabDirectives directives;
  if (Status s = ParseMakecabDirectives(Narrow(wide), &directives); !s.ok()) {
    return fail(directive_path + " " + s.message());
  }
  listing.Write(MakecabParsingLine(directive_path, directives.files.size()));
  MakecabPlan plan;
  if (Status s = PlanMakecab(directives, current_dir, &plan); !s.ok()) return fail(s.message());
  // FCI takes the cabinet's folder with its final backslash.
  std::string disk_dir = plan.disk_folder;
  // FCI joins folder and cabinet name as they stand; without the backslash C:\out and a.cab would
  // become C:\outa.cab.
  if (disk_dir.empty() || disk_dir.back() != '\\') disk_dir += '\\';
  const std::string& cab_name = plan.cabinet_name;
  const std::string& label = plan.label;

  struct Input {
    std::string source;
    std::string stored;
    uint64_t size = 0;
  };
  std::vector<Input> inputs;
  uint64_t total = 0;
  // All inputs are looked up before FCI starts, so a missing file or a folder in its place ends
  // the run before a cabinet is begun. The sizes summed here also serve the one-cabinet check and
  // the progress lines.
  for (const MakecabFile& f : directives.files) {
    Input input{InWindowsFolder(current_dir, f.source), f.stored, 0};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(win32::FilePath(input.source).c_str(), GetFileExInfoStandard,
                              &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return fail(directive_path + " line " + std::to_string(f.line) +
                  ": file not found: " + f.source);
    }
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The cast must precede
    // the shift, which would otherwise be done in 32 bits.
    input.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    total += input.size;
    inputs.push_back(std::move(input));
  }
  if (Status s = CheckOneCabinet(directives, total); !s.ok()) return fail(s.message());

  CCAB cab = {};
  // Both size limits are the largest signed 32-bit value, in keeping with FciNextCabinet, which
  // allows no second cabinet.
  cab.cb = 0x7FFFFFFF;
  cab.cbFolderThresh = 0x7FFFFFFF;
  cab.iCab = 1;
  cab.iDisk = 1;
  cab.setID = static_cast<USHORT>(GetTickCount());
  // The test is >= because strcpy also copies the terminating zero: a field of 256 bytes takes at
  // most 255 characters. The copies below rely on it.
  if (disk_dir.size() >= sizeof cab.szCabPath || cab_name.size() >= sizeof cab.szCab ||
      label.size() >= sizeof cab.szDisk) {
    return fail("the cabinet's path is too long: " + disk_dir + cab_name);
  }
  std::strcpy(cab.szCabPath, disk_dir.c_str());
  std::strcpy(cab.szCab, cab_name.c_str());
  std::strcpy(cab.szDisk, label.c_str());

  FciContext ctx;
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD temp_length = GetTempPathW(MAX_PATH + 1, temp);
  // Without a temporary folder from the system, the temporary files go beside the cabinet.
  ctx.temp_folder = temp_length > 0 ? Narrow(std::wstring_view(temp, temp_length)) : disk_dir;
  ctx.listing = &listing;
  // FCI keeps this address and fills it on later failures too, which is why the add and flush
  // messages below read erfOper from it.
  ERF erf = {};
  HFCI fci = FCICreate(&erf, FciFilePlaced, FciAlloc, FciFree, FciOpen, FciRead, FciWrite, FciClose,
                       FciSeek, FciDelete, FciTempFile, &cab, &ctx);
  if (fci == nullptr)
    return fail("cabinet.dll cannot start a cabinet (error " + std::to_string(erf.erfOper) + ")");
  const TCOMP type = plan.compress ? tcompTYPE_MSZIP : tcompTYPE_NONE;
  uint64_t done_bytes = 0;
  size_t done = 0;
  bool ok = true;
  for (Input& input : inputs) {
    // Names beyond ASCII are stored as UTF-8 with the cabinet's flag for it.
    std::string stored = input.stored;
    // Has to be set before FCIAddFile, which calls FciOpenInfo during the call.
    ctx.name_is_utf8 = !IsAscii(stored);
    if (!FCIAddFile(fci, input.source.data(), stored.data(), FALSE, FciNextCabinet, FciStatus,
                    FciOpenInfo, type)) {
      // The result of fail is not returned here: the loop is left through ok, so that FCIDestroy
      // and the deletion below still run.
      ok = false;
      fail("cannot take " + input.source + " into the cabinet (error " +
           std::to_string(erf.erfOper) + ")");
      break;
    }
    ++done;
    done_bytes += input.size;
    listing.Write(MakecabProgressLine(done_bytes, total, input.stored, done, inputs.size()));
  }
  // FCIAddFile may leave data pending in temporary files; this call completes the cabinet. It is
  // skipped after a failed add.
  if (ok && !FCIFlushCabinet(fci, FALSE, FciNextCabinet, FciStatus)) {
    ok = false;
    fail("cannot write the cabinet " + disk_dir + cab_name + " (error " +
         std::to_string(erf.erfOper) + ")");
  }
  FCIDestroy(fci);
  if (!ok) {
    // Removes what a failed run left under the cabinet's name, after FCIDestroy has released FCI's
    // own state.
    DeleteFileW(win32::FilePath(disk_dir + cab_name).c_str());
    return 1;
  }
  // Zeroed first, so a failed query reports a size of 0 instead of stray memory.
  WIN32_FILE_ATTRIBUTE_DATA cab_data = {};
  GetFileAttributesExW(win32::FilePath(disk_dir + cab_name).c_str(), GetFileExInfoStandard,
                       &cab_data);
  const uint64_t cab_size =
      (static_cast<uint64_t>(cab_data.nFileSizeHigh) << 32) | cab_data.nFileSizeLow;
  listing.Write("\r\n" + MakecabSummary(plan, inputs.size(), total, cab_size));
  return 0;
}

}  // namespace kv
