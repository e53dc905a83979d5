// The collection primitives every collector uses: whole-file reads, copies of
// text files into the workspace under a tagged name with a three-line header,
// copies of UTF-16 files rewritten as ANSI text, console commands started
// hidden, the activity dots of long steps, and a few small lookups.
//
// Paths are Windows paths built by plain concatenation. Every primitive
// reports its steps in the event log; which ones can raise kv::Error is said
// at each.

#ifndef KVINTA_ENGINE_PRIMITIVES_H_
#define KVINTA_ENGINE_PRIMITIVES_H_

#include <string>
#include <vector>

#include "engine/collect_context.h"
#include "engine/run_state.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace kv {

// The rule line of a workspace copy's header: 68 underscores.
extern const char kCopyHeaderRule[];
// The last line of a workspace copy's header: two spaces.
extern const char kCopyHeaderBlank[];

// Reads the whole of path into *content with share mode 0, so a file another
// process holds open cannot be read. A file larger than the settings' copy
// limit gives its last part up to the limit, from its first whole line,
// under a line of the program saying it was cut and how big it was; the
// same line goes into the event log. False, with nothing logged, when the
// file does not exist or is empty. False when opening or reading fails, after
// logging "[!!] [ 1) Открыть файл не удалось] [" quoted path "] - " kind
// " ошибка, с сообщением: " message. Never raises.
bool ReadWholeFile(CollectContext& ctx, const std::string& path, std::string* content);

// Copies path's text into the file target under the lines of head, as the
// copy buffer holding head and the text ReadWholeFile gives would save it
// (ANSI, each line ended by CR LF). The copy buffer then holds head and, for
// a copied part of a few MiB at most, the text; a bigger part is read and
// written in pieces, so memory stays bounded whatever the file's size.
// False, logged as ReadWholeFile logs, when ReadWholeFile would give false
// (nothing is left at target); otherwise true, and *saved is the status of
// writing target.
bool CopyTextFile(CollectContext& ctx, const std::string& path,
                  const std::vector<std::string>& head, const std::string& target, Status* saved);

// The shell's copy (SHFileOperation FO_COPY, no confirmation): target is a
// folder (the file keeps its name) or a file path. True on success. Never
// raises.
bool ShellCopy(Platform& platform, const std::string& source, const std::string& target);

// Copies the text file folder\file_name into the workspace as tag + file_name
// with the header (title file_name " " caption ": [" source "]"), or without
// it when raw is not empty (markup files: "xml", "html"). Sets the log colour
// to blue and leaves it so. A save that fails is logged and followed by a
// plain shell copy. Never raises.
void CopyIntoWorkspace(CollectContext& ctx, const std::string& folder, const std::string& caption,
                       const std::string& tag, const std::string& file_name,
                       const std::string& raw);

// Copies folder + subfolder + file_name into the workspace as
// "(" tag ")" file_name with the header. An empty folder is read first with
// ReadRegistryString(root, key_path, sub_key, value_name). On success
// *source_path receives the full source path; otherwise it is left alone and
// "(" tag ")" file_name " - не найден." is logged. Raises kv::Error when the
// workspace file cannot be written.
void CopyFromRegistryFolder(CollectContext& ctx, RegRoot root, const std::string& key_path,
                            const std::string& sub_key, const std::string& value_name,
                            std::string folder, const std::string& subfolder,
                            const std::string& file_name, const std::string& tag,
                            std::string* source_path);

// Copies folder + file_name (UTF-16LE/BE, UTF-8 with its mark, or ANSI) into
// the workspace as prefix + file_name in ANSI with the header (title
// file_name ": [" source "] " prefix). A plain copy of the file is made in the
// workspace first and deleted at the end. Raises kv::Error when the plain
// copy cannot be read or the result cannot be written.
void CopyUnicodeIntoWorkspace(CollectContext& ctx, const std::string& folder,
                              const std::string& prefix, const std::string& file_name);

// Shows that a long step is alive: grows the run of count markers on the
// run's label and status text by one marker (the label also gains a leading
// space to stay centred), or, when the status text already holds the full
// run, trims count characters from the end of both and from the start of the
// label. Callers use "." and 5.
void ShowActivity(RunState& run, const std::string& marker, int count);

// SHGetSpecialFolderPath(csidl, create): the folder without a trailing
// backslash; empty on failure.
std::string SpecialFolderPath(Platform& platform, int csidl);

// GetUserName with a 50-character buffer: empty when the name is longer than
// 49 characters.
std::string CurrentUserName(Platform& platform);

// Starts a console command the way every collector does: logs
// command " > " output_name, then starts "cmd /c " command " > " the
// workspace file output_name hidden and returns at once. Whether the command
// started is not examined: a missing tool shows as an empty or missing
// output file. Commands that take a path must quote it themselves.
void StartConsoleCommand(CollectContext& ctx, const std::string& command,
                         const std::string& output_name);

}  // namespace kv

#endif  // KVINTA_ENGINE_PRIMITIVES_H_
