// kvinta-shell: stands in for cmd and the console tools on the simulated
// machine. Everything it does lives in console_tools/shell_runner.

#include "console_tools/shell_runner.h"

int main(int argc, char** argv) { return kv::ShellMain(argc, argv); }
