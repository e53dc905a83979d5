// Member names of a cabinet come from outside: a name may try to climb out of
// the folder it is extracted into ("..\..\x"), name a drive or a root
// ("C:\x", "\x", "/etc/x"), a device ("CON", "lpt1.txt") or hold characters no
// Windows file name can. SafeMemberPath turns any stored name into a relative
// path that stays inside the target folder: the one rule every expander of
// this program (the stand-in's and the built-in one on Windows) follows.

#ifndef KVINTA_PLATFORM_CABINET_NAMES_H_
#define KVINTA_PLATFORM_CABINET_NAMES_H_

#include <string>
#include <string_view>

namespace kv {

// The safe relative path of a stored member name (UTF-8): components joined
// by '\'. Roots, drive letters, "." and ".." components are dropped;
// characters a Windows file name cannot hold become '_'; trailing dots and
// spaces go; device names get a leading '_'. *note says what was changed (empty
// when the name was already safe). Returns false when nothing usable remains
// (the member is skipped).
bool SafeMemberPath(std::string_view stored_name, std::string* safe_path, std::string* note);

}  // namespace kv

#endif  // KVINTA_PLATFORM_CABINET_NAMES_H_
