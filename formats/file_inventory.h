// File inventory lists: the tab-separated "(" name ")Files.csv" files of the
// workspace that record, for every file of a product's folders, its name,
// size, date, version, MD5 digest and folder; the access-list dump started
// beside each new list; and the HotFix list of the standard-parts library.
//
// Rows are assembled in the copy buffer and saved in the ANSI code page with
// CR LF. Every listed file is handed to ListingContext::file_listed.

#ifndef KVINTA_FORMATS_FILE_INVENTORY_H_
#define KVINTA_FORMATS_FILE_INVENTORY_H_

#include <string>
#include <string_view>

#include "formats/listing_context.h"

namespace kv {

// The header line of an inventory list (six TAB-separated fields).
extern const char kInventoryHeader[];
// The header line of the HotFix list.
extern const char kHotFixHeader[];
// The HotFix list's file name in the workspace.
extern const char kHotFixListName[];

// "(" name ")Files.csv".
std::string InventoryFileName(const std::string& name);

// The six fields of one file's row: name, FileSizeOf, date text,
// FileVersionText, md5 ("-1" when the size is -1, the digest with the md5
// option on, "00" with it off; the option is read here, for every file) and
// folder. folder must end with a backslash. Raises Error when the digest
// cannot be computed although the size could be read. date, when given, is
// the date text already known from the folder listing.
std::string InventoryRow(ListingContext& ctx, const std::string& name, const std::string& folder,
                         const std::string* date = nullptr);

// Appends to the copy buffer one row per file in folder and, depth first, in
// its subfolders (a subfolder's rows appear where the subfolder is met), in
// the order the file system returns the entries. Shows activity once per
// folder, lets the user interface process messages before each entry and
// stops after the current entry once the run's running flag is cleared.
// An error shows the message box "Ошибка", ends this folder's listing and
// returns false; rows added so far stay and the parent folder goes on.
// Returns true otherwise. A folder that cannot be read lists nothing.
bool AppendFolderListing(ListingContext& ctx, std::string folder);

// As AppendFolderListing for the files directly in folder only; subfolders
// are skipped and the running flag is not consulted.
bool ListFolderFilesFlat(ListingContext& ctx, std::string folder);

// The access-list dump of a folder (or a file): logs
// "Список безопасности: \"" folder "\" > (cmd)(" name ")cacls.txt" and starts
// "cmd /c cacls \"" folder "\" > " the workspace file "(cmd)(" name ")cacls.txt"
// hidden, without waiting for it.
void DumpAccessList(ListingContext& ctx, const std::string& folder, const std::string& name);
// The same into the workspace file output_name, logged as
// "Список безопасности: \"" folder "\" > " output_name.
void DumpAccessListInto(ListingContext& ctx, const std::string& folder,
                        const std::string& output_name);

// The full listing: logs that folder is missing and stops, or writes
// "(" name ")Files.csv" (header and AppendFolderListing of folder) into the
// workspace, overwriting it, and starts the access-list dump
// "(cmd)(" name ")cacls.txt" without waiting for it.
// Raises Error when the list cannot be saved.
void ListFolderToCsv(ListingContext& ctx, const std::string& folder, const std::string& name);

// The selective listing. mode "+" starts a new list of the files directly in
// folder and starts the access-list dump; any other mode (collectors pass "")
// appends the full recursive listing of folder to the existing list of that
// name, or logs that the list is missing and writes nothing. The copy buffer
// is empty afterwards. Raises Error when the list cannot be read or saved.
void ListFolderToCsvEx(ListingContext& ctx, const std::string& folder, const std::string& name,
                       std::string_view mode);

// Appends the row folder, file_name, label, version, size, date of
// folder + file_name to the workspace's HotFix list, creating it with its
// header when missing. Doubled backslashes in folder become single ones
// unless it is a network path ("\\server\..."). Raises Error when the list
// cannot be read or saved.
void AddHotFixRow(ListingContext& ctx, const std::string& file_name, std::string folder,
                  const std::string& label);

}  // namespace kv

#endif  // KVINTA_FORMATS_FILE_INVENTORY_H_
