// Member names of a .kv that try to leave the folder they are extracted
// into, and where each must land instead: the one table the stand-in's
// cabinet tests and the Windows build's conformance suite (under Wine) both
// check every expander of the program against.

#ifndef KVINTA_TESTS_CONFORMANCE_HOSTILE_MEMBER_NAMES_H_
#define KVINTA_TESTS_CONFORMANCE_HOSTILE_MEMBER_NAMES_H_

namespace kvconf {

struct MemberNameCase {
  const char* stored;
  const char* safe;  // the path below the target folder; nullptr: skipped
  bool noted;        // the expander says it renamed the member
};

inline constexpr MemberNameCase kMemberNameCases[] = {
    {"Kvinta!.rtf", "Kvinta!.rtf", false},
    {"(cmd)ipconfig.txt", "(cmd)ipconfig.txt", false},
    {"test\\example.jpg", "test\\example.jpg", false},
    {"dir2/file2", "dir2\\file2", false},
    {"..\\..\\evil.txt", "evil.txt", true},
    {"a\\..\\..\\b.txt", "a\\b.txt", true},
    {"C:\\x.txt", "x.txt", true},
    {"c:x.txt", "x.txt", true},
    {"\\x.txt", "x.txt", true},
    {"/etc/x", "etc\\x", true},
    {"\\\\server\\share\\y", "server\\share\\y", true},
    {"CON", "_CON", true},
    {"lpt1.txt", "_lpt1.txt", true},
    {"com10.txt", "com10.txt", false},
    {"a<b>c|d?e*f\"g:h", "a_b_c_d_e_f_g_h", true},
    {"name. . ", "name", true},
    {"tab\there", "tab_here", true},
    {"Файл.txt", "Файл.txt", false},
    {"..", nullptr, true},
    {"\\", nullptr, true},
    {"", nullptr, false},
};

}  // namespace kvconf

#endif  // KVINTA_TESTS_CONFORMANCE_HOSTILE_MEMBER_NAMES_H_
