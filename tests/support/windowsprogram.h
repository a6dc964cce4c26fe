// Starts a program built here (it lies beside the test program) on Windows:
// standard input from NUL, standard output into the handle given and errors
// into err.txt of the working folder, and no console of its own, so the
// program sees only those handles.
#pragma once

#include <cstring>
#include <string>

// windows.h after the host's face, whose ReplaceFile macro would rename the
// host's record of that name.
#include "host.h"
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile

// The program's exit code, or -1 when it could not be started. arguments
// follow the program's quoted path (empty, or starting with a space).
inline int RunBesideTests(const char* program, const wchar_t* arguments, HANDLE output) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return -1;
  wchar_t* folderEnd = std::wcsrchr(path, L'\\');
  if (folderEnd == nullptr) return -1;
  folderEnd[1] = L'\0';
  std::wstring command = L"\"";
  command += path;
  for (const char* c = program; *c != '\0'; ++c) command += static_cast<wchar_t>(*c);
  command += L"\"";
  command += arguments;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                  nullptr);
  const HANDLE err = CreateFileW(L"err.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW start;
  std::memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null;
  start.hStdOutput = output;
  start.hStdError = err;
  PROCESS_INFORMATION child;
  DWORD code = static_cast<DWORD>(-1);
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &start,
                     &child)) {
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  for (HANDLE handle : {null, err}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return static_cast<int>(code);
}
