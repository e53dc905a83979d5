/*
 * Extracts a cabinet into a folder through FDI and gathers a listing as it goes. RunFdiExpand
 * picks the cabinet and the folder out of the arguments and calls FDICopy, which reads the cabinet
 * through the small I/O callbacks and calls Notify for each member. Notify opens the target file
 * and later stamps and closes it, keeping its counts and listing in the Extraction passed along as
 * user data. Skipped members do not stop the run, but they make its exit code 1. The listing is
 * written once, at the end, on success and failure alike.
 */
#include "platform/win32/fdi_expand.h"

#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <fdi.h>

#include <string>

#include "platform/cabinet_names.h"
#include "platform/win32/win32_common.h"

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

// The paths FDI hands back are the UTF-8 strings given to FDICopy.
FNALLOC(Alloc) { return HeapAlloc(GetProcessHeap(), 0, cb); }
FNFREE(Free) { HeapFree(GetProcessHeap(), 0, pv); }

FNOPEN(Open) {
  (void)pmode;
  const DWORD access =
      (oflag & (_O_WRONLY | _O_RDWR)) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD create = (oflag & _O_CREAT) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE h = CreateFileW(Wide(pszFile).c_str(), access, FILE_SHARE_READ, nullptr, create,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // FDI expects -1 for a failed open; otherwise the Win32 handle travels as its file handle and
  // the other callbacks cast it back.
  return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<INT_PTR>(h);
}

FNREAD(Read) {
  DWORD got = 0;
  return ReadFile(reinterpret_cast<HANDLE>(hf), pv, cb, &got, nullptr) ? got
                                                                       : static_cast<UINT>(-1);
}

FNWRITE(Write) {
  DWORD put = 0;
  return WriteFile(reinterpret_cast<HANDLE>(hf), pv, cb, &put, nullptr) ? put
                                                                        : static_cast<UINT>(-1);
}

FNCLOSE(Close) { return CloseHandle(reinterpret_cast<HANDLE>(hf)) ? 0 : -1; }

FNSEEK(Seek) {
  // INVALID_SET_FILE_POINTER becomes -1 as a 32-bit long, which is the failure value FDI looks
  // for.
  return static_cast<long>(
      SetFilePointer(reinterpret_cast<HANDLE>(hf), dist, nullptr, static_cast<DWORD>(seektype)));
}

// State of one run, reached in Notify as pfdin->pv. A nonzero failed turns the run into a failure
// even when FDICopy itself succeeds.
struct Extraction {
  std::wstring folder;  // ends in a backslash
  std::string listing;  // what expand would print
  int failed = 0;
  int files = 0;
};

// A member's name as stored: UTF-8 when flagged so, otherwise the ANSI code page.
std::wstring MemberName(const char* name, USHORT attributes) {
  const UINT code_page = (attributes & _A_NAME_IS_UTF) ? CP_UTF8 : CP_ACP;
  // The length -1 makes n count the terminating zero: a.txt gives 6, so the string gets 5
  // characters and the zero lands on its own terminator. A failed conversion gives an empty name.
  const int n = MultiByteToWideChar(code_page, 0, name, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, name, -1, wide.data(), n);
  return wide;
}

// Creates the folders of a member's safe relative path below folder.
void MakeFolders(const std::wstring& folder, const std::wstring& safe) {
  // Outer folders come first, as CreateDirectoryW makes one level at a time: a\b\c.txt creates a,
  // then a\b, and leaves c.txt alone. Results are ignored because the folder often exists already;
  // one that is truly lacking shows when the file is created.
  for (size_t slash = safe.find(L'\\'); slash != std::wstring::npos;
       slash = safe.find(L'\\', slash + 1)) {
    CreateDirectoryW(win32::FilePath(Narrow(folder + safe.substr(0, slash))).c_str(), nullptr);
  }
}

FNFDINOTIFY(Notify) {
  auto* x = static_cast<Extraction*>(pfdin->pv);
  switch (fdint) {
    case fdintCOPY_FILE: {
      // The stored name comes from outside: it is made a path inside the
      // target folder by the rule every expander of the program follows.
      const std::string stored = Narrow(MemberName(pfdin->psz1, pfdin->attribs));
      std::string safe, note;
      // The check comes before any folder or file is made, so a refused name leaves nothing on
      // disk.
      if (!SafeMemberPath(stored, &safe, &note)) {
        x->listing += "Skipped " + stored + ": the name is not usable\r\n";
        ++x->failed;
        return 0;  // skip the member
      }
      if (!note.empty()) x->listing += "Renamed " + stored + " to " + safe + " (" + note + ")\r\n";
      const std::wstring relative = Wide(safe);
      MakeFolders(x->folder, relative);
      const std::wstring target = x->folder + relative;
      HANDLE h = CreateFileW(win32::FilePath(Narrow(target)).c_str(), GENERIC_READ | GENERIC_WRITE,
                             0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        ++x->failed;
        return 0;  // skip the member
      }
      x->listing += "Adding " + Narrow(target) + " to Extraction Queue\r\n";
      // FDI passes this handle to Write for the member's data and gives it back as hf in
      // fdintCLOSE_FILE_INFO.
      return reinterpret_cast<INT_PTR>(h);
    }
    case fdintCLOSE_FILE_INFO: {
      HANDLE h = reinterpret_cast<HANDLE>(pfdin->hf);
      FILETIME local, utc;
      // The cabinet holds local DOS time and SetFileTime wants UTC. When a conversion fails, the
      // file keeps the time of its extraction.
      if (DosDateTimeToFileTime(pfdin->date, pfdin->time, &local) &&
          LocalFileTimeToFileTime(&local, &utc)) {
        SetFileTime(h, &utc, &utc, &utc);
      }
      // FDI leaves closing the target to this notification, and the time has to be set while the
      // handle is still open.
      CloseHandle(h);
      ++x->files;
      // Zero here would make FDICopy stop.
      return TRUE;
    }
    default:
      return 0;
  }
}

}  // namespace

bool SystemExpandIsUnusable() { return win32::RunsUnderWine(); }

int RunFdiExpand(const std::vector<std::string>& args, const std::string& listing) {
  std::string cabinet, folder;
  for (const std::string& a : args) {
    // Skips the file filter, such as -f:* with its four characters, without looking at the
    // pattern. Of the rest, the first argument is the cabinet, the second the folder, and further
    // ones are ignored.
    if (a.size() > 3 && (a[0] == '-' || a[0] == '/') && (a[1] == 'f' || a[1] == 'F')) continue;
    if (cabinet.empty()) {
      cabinet = a;
    } else if (folder.empty()) {
      folder = a;
    }
  }
  Extraction x;
  x.folder = Wide(folder);
  if (!x.folder.empty() && x.folder.back() != L'\\') x.folder += L'\\';
  // Stays 1 unless FDICopy succeeds and no member failed, so missing arguments or a failed
  // FDICreate also count as failure.
  int code = 1;
  ERF error{};
  HFDI fdi = FDICreate(Alloc, Free, Open, Read, Write, Close, Seek, cpuUNKNOWN, &error);
  if (fdi != nullptr && !cabinet.empty() && !folder.empty()) {
    const size_t slash = cabinet.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? cabinet : cabinet.substr(slash + 1);
    std::string path = slash == std::string::npos ? "" : cabinet.substr(0, slash + 1);
    if (FDICopy(fdi, name.data(), path.data(), 0, Notify, nullptr, &x) && x.failed == 0) {
      code = 0;
      x.listing +=
          "Expanding Files Complete ...\r\n" + std::to_string(x.files) + " files total.\r\n";
    } else {
      x.listing += "Expand: cabinet extraction failed\r\n";
    }
  }
  if (fdi != nullptr) FDIDestroy(fdi);
  if (!listing.empty()) {
    HANDLE h = CreateFileW(Wide(listing).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD put = 0;
      WriteFile(h, x.listing.data(), static_cast<DWORD>(x.listing.size()), &put, nullptr);
      CloseHandle(h);
    }
  }
  return code;
}

}  // namespace kv
