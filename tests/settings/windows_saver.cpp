// The other processes on Windows: this test program started again with
// MUSTERLY_TEST_OTHER in its environment ("S holdMs hex-of-the-record" for
// the saver, "R holdMs" or "W holdMs" for a shared or exclusive holder); that
// start does its work before any test runs and ends. It says it holds the
// file with one byte on its standard output, a pipe to the test.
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
#include "settings.h"
#include "hostfaults.h"
#include "slowsaver.h"

namespace {

constexpr const wchar_t* OtherVariable = L"MUSTERLY_TEST_OTHER";

DWORD HoldMs = 0;

void TellAndHold() {
  DWORD put = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &put, nullptr) || put != 1) ExitProcess(2);
  Sleep(HoldMs);
}

// The other process's own start: it never returns.
[[noreturn]] void RunOther(const char* order) {
  char* rest = nullptr;
  HoldMs = static_cast<DWORD>(std::strtol(order + 2, &rest, 10));
  if (order[0] == 'S') {
    SettingsRecord settings;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&settings);
    size_t count = 0;
    for (const char* hex = rest + 1; hex[0] != '\0' && hex[1] != '\0' && count < sizeof settings; hex += 2) {
      const char pair[3] = {hex[0], hex[1], '\0'};
      bytes[count++] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16));
    }
    if (count != sizeof settings) ExitProcess(1);
    FaultDueHook = TellAndHold;
    InjectFault(CallFlush, 1, 0, 0);
    ExitProcess(static_cast<UINT>(SaveSettings("MUSTERLY.CFG", settings).Error));
  }
  HostFile file;
  if (Failed(OpenForReadWrite("MUSTERLY.CFG", 12, file)) ||
      Failed(LockFile(file, order[0] == 'R' ? LockKind::Shared : LockKind::Exclusive))) {
    ExitProcess(1);
  }
  TellAndHold();
  CloseFile(file);
  ExitProcess(0);
}

// Runs before the tests are registered to run: a start made for other work does only that.
struct OtherStart {
  OtherStart() {
    const char* order = std::getenv("MUSTERLY_TEST_OTHER");
    if (order != nullptr) RunOther(order);
  }
} otherStart;

// Starts this program again with the order; returns it once it holds the file.
intptr_t Start(const std::string& order) {
  wchar_t wideOrder[512];
  wchar_t program[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, 0, order.c_str(), -1, wideOrder, 512) == 0 ||
      GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) {
    return 0;
  }
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return 0;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start;
  std::memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = INVALID_HANDLE_VALUE;
  start.hStdOutput = writeEnd;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  SetEnvironmentVariableW(OtherVariable, wideOrder);
  const bool started =
      CreateProcessW(program, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child) != 0;
  SetEnvironmentVariableW(OtherVariable, nullptr);
  CloseHandle(writeEnd);
  intptr_t process = 0;
  if (started) {
    CloseHandle(child.hThread);
    char byte;
    DWORD got = 0;
    if (ReadFile(readEnd, &byte, 1, &got, nullptr) && got == 1) {
      process = reinterpret_cast<intptr_t>(child.hProcess);
    } else {
      WaitForSingleObject(child.hProcess, INFINITE);
      CloseHandle(child.hProcess);
    }
  }
  CloseHandle(readEnd);
  return process;
}

}  // namespace

SlowSaver::SlowSaver(const std::string& record, int holdMs) {
  std::string order = "S " + std::to_string(holdMs) + " ";
  for (const unsigned char byte : record) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    order += pair;
  }
  Process = Start(order);
}

LockHolder::LockHolder(LockKind kind, int holdMs) {
  Process = Start((kind == LockKind::Shared ? "R " : "W ") + std::to_string(holdMs));
}

int OtherProcess::Wait() {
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
