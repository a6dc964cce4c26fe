// Starts a program built here (it lies beside the test program) on Windows
// with no console of its own, so it sees only the standard handles given.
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

// Starts the program with arguments behind its quoted path (empty, or
// starting with a space), standard input from NUL, standard output and
// errors into the handles given (the caller's to close): the process, or
// nullptr when it did not start (GetLastError tells why).
inline HANDLE StartBesideTests(const char* program, const wchar_t* arguments, HANDLE output, HANDLE error) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  wchar_t* folderEnd = std::wcsrchr(path, L'\\');
  if (folderEnd == nullptr) return nullptr;
  folderEnd[1] = L'\0';
  std::wstring command = L"\"";
  command += path;
  for (const char* c = program; *c != '\0'; ++c) command += static_cast<wchar_t>(*c);
  command += L"\"";
  command += arguments;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                  nullptr);
  STARTUPINFOW start;
  std::memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null;
  start.hStdOutput = output;
  start.hStdError = error;
  PROCESS_INFORMATION child;
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                      nullptr, &start, &child) != 0;
  const DWORD why = GetLastError();
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  SetLastError(why);
  if (!started) return nullptr;
  CloseHandle(child.hThread);
  return child.hProcess;
}

// Waits for a process StartBesideTests started to end: its exit code, -1
// for none.
inline int FinishProgram(HANDLE process) {
  if (process == nullptr) return -1;
  WaitForSingleObject(process, INFINITE);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

// Runs the program to its end, errors into err.txt of the working folder:
// its exit code, or -1 when it could not be started.
inline int RunBesideTests(const char* program, const wchar_t* arguments, HANDLE output) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE err = CreateFileW(L"err.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  const int code = FinishProgram(StartBesideTests(program, arguments, output, err));
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  return code;
}
