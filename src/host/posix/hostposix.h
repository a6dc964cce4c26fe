// What the host's POSIX back end offers the other parts' POSIX files: the
// signals of a crash.
#pragma once

#include <signal.h>

// The signals of a crash: never held back, and handled only to restore the terminal.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
