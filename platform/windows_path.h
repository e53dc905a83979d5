// Windows paths put together as text, without asking any file system: the
// joining and the current-folder rule every part of the program uses.

#ifndef KVINTA_PLATFORM_WINDOWS_PATH_H_
#define KVINTA_PLATFORM_WINDOWS_PATH_H_

#include <string>
#include <string_view>

namespace kv {

// folder and name with one backslash between them; name alone when folder
// is empty.
std::string JoinWindowsPath(std::string_view folder, std::string_view name);

// True for a path that names its place without the current folder: one
// with a drive ("C:..."), or one from the root or a share ("\...").
bool IsRootedWindowsPath(std::string_view path);

// path as a program whose current folder is folder sees it: the folder
// itself for "" or ".", a rooted path as it stands, anything else below the
// folder.
std::string InWindowsFolder(std::string_view folder, std::string_view path);

}  // namespace kv

#endif  // KVINTA_PLATFORM_WINDOWS_PATH_H_
