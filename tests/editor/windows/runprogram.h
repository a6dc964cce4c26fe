// Runs a program built here (it lies beside this test program) with
// standard input from NUL and its output into out.txt and err.txt of the
// working folder: no console is among its standard handles.
#pragma once

#include "windowsprogram.h"

// The program's exit code, or -1 when it could not be started.
inline int RunWithoutTerminal(const char* program) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE out = CreateFileW(L"out.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  const int code = RunBesideTests(program, L"", out);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return code;
}
