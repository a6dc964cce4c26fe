// The signals of a crash on a POSIX system, for the parts' POSIX files:
// never held back, and handled only to restore the terminal.
#pragma once

#include <csignal>

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
