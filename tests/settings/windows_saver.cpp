// The slow saver on Windows: this test program started again with
// MUSTERLY_TEST_SAVER in its environment ("holdMs hex-of-the-record"); that
// start saves under LockFileEx before any test runs and ends. It says it
// holds the lock with one byte on its standard output, a pipe to the test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
#include "slowsaver.h"

namespace {

constexpr const wchar_t* SaverVariable = L"MUSTERLY_TEST_SAVER";

bool WriteAtOffset(HANDLE file, DWORD offset, const char* bytes, DWORD count) {
  OVERLAPPED at;
  std::memset(&at, 0, sizeof at);
  at.Offset = offset;
  DWORD put = 0;
  return WriteFile(file, bytes, count, &put, &at) && put == count;
}

// The saver's own start: it never returns.
[[noreturn]] void RunSaver(const char* order) {
  char* rest = nullptr;
  const long holdMs = std::strtol(order, &rest, 10);
  std::string record;
  for (const char* hex = rest + 1; hex[0] != '\0' && hex[1] != '\0'; hex += 2) {
    const char pair[3] = {hex[0], hex[1], '\0'};
    record.push_back(static_cast<char>(std::strtol(pair, nullptr, 16)));
  }
  const HANDLE file = CreateFileW(L"MUSTERLY.CFG", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED whole;
  std::memset(&whole, 0, sizeof whole);
  if (file == INVALID_HANDLE_VALUE || record.size() <= 40 ||
      !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    ExitProcess(1);
  }
  if (!WriteAtOffset(file, 0, record.data(), 40)) ExitProcess(1);
  DWORD put = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &put, nullptr) || put != 1) ExitProcess(1);
  Sleep(static_cast<DWORD>(holdMs));
  if (!WriteAtOffset(file, 40, record.data() + 40, static_cast<DWORD>(record.size() - 40))) ExitProcess(1);
  std::memset(&whole, 0, sizeof whole);
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(file);
  ExitProcess(0);
}

// Runs before the tests are registered to run: a start made to save does only that.
struct SaverStart {
  SaverStart() {
    const char* order = std::getenv("MUSTERLY_TEST_SAVER");
    if (order != nullptr) RunSaver(order);
  }
} saverStart;

}  // namespace

SlowSaver::SlowSaver(const std::string& record, int holdMs) {
  std::string order = std::to_string(holdMs) + " ";
  for (const unsigned char byte : record) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    order += pair;
  }
  wchar_t wideOrder[512];
  wchar_t program[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, 0, order.c_str(), -1, wideOrder, 512) == 0 ||
      GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) {
    return;
  }
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start;
  std::memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = INVALID_HANDLE_VALUE;
  start.hStdOutput = writeEnd;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  SetEnvironmentVariableW(SaverVariable, wideOrder);
  const bool started =
      CreateProcessW(program, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child) != 0;
  SetEnvironmentVariableW(SaverVariable, nullptr);
  CloseHandle(writeEnd);
  if (started) {
    CloseHandle(child.hThread);
    char byte;
    DWORD got = 0;
    if (ReadFile(readEnd, &byte, 1, &got, nullptr) && got == 1) {
      Process = reinterpret_cast<intptr_t>(child.hProcess);
    } else {
      WaitForSingleObject(child.hProcess, INFINITE);
      CloseHandle(child.hProcess);
    }
  }
  CloseHandle(readEnd);
}

int SlowSaver::Wait() {
  const HANDLE process = reinterpret_cast<HANDLE>(Process);
  DWORD code = 1;
  if (process == nullptr || WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &code)) {
    code = 1;
  }
  if (process != nullptr) CloseHandle(process);
  Process = 0;
  return static_cast<int>(code);
}
