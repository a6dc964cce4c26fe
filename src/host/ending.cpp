// The program's one exit path, the noted termination signal and the
// run-time error report.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace {

constexpr int MaxExitSteps = 8;
void (*ExitSteps[MaxExitSteps])() = {};
int ExitStepCount = 0;

void ExitProcess(int code) { std::exit(code); }
void (*EndHook)(int) = ExitProcess;

void (*SignalEnd)() = nullptr;
bool Settled = false;

void WriteAll(const char* text, size_t length) {
  while (length > 0) {
    ssize_t put = write(STDOUT_FILENO, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    length -= static_cast<size_t>(put);
  }
}

void WritePlainLineEnd() { WriteAll("\n", 1); }

const ReportWriter PlainWriter = {WriteAll, WritePlainLineEnd};
const ReportWriter* Writer = &PlainWriter;

}  // namespace

volatile sig_atomic_t NotedSignal = 0;

void TakeWriteSignalsAsFailures() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void SetSignalEnd(void (*end)()) { SignalEnd = end; }

void EndIfSignalNoted() {
  const int signal = NotedSignal;
  if (signal == 0 || Settled) return;
  if (SignalEnd != nullptr) SignalEnd();
  NotedSignal = 0;
  EndProgram(SignalExitBase + signal);
}

int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SetOutcomeSettled(bool settled) { Settled = settled; }

bool OutcomeSettled() { return Settled; }

void AddExitStep(void (*step)()) {
  for (int i = 0; i < ExitStepCount; ++i) {
    if (ExitSteps[i] == step) return;
  }
  if (ExitStepCount < MaxExitSteps) ExitSteps[ExitStepCount++] = step;
}

void RemoveExitStep(void (*step)()) {
  for (int i = 0; i < ExitStepCount; ++i) {
    if (ExitSteps[i] != step) continue;
    for (int k = i + 1; k < ExitStepCount; ++k) ExitSteps[k - 1] = ExitSteps[k];
    --ExitStepCount;
    return;
  }
}

void EndProgram(int code) {
  // Each step runs once, even if one of them ends the program again.
  while (ExitStepCount > 0) {
    void (*step)() = ExitSteps[--ExitStepCount];
    step();
  }
  EndHook(code);
  std::abort();
}

void SetEndHook(void (*hook)(int code)) { EndHook = hook == nullptr ? ExitProcess : hook; }

void SetReportWriter(const ReportWriter* writer) { Writer = writer == nullptr ? &PlainWriter : writer; }

size_t FormatRuntimeError(int number, uint32_t place, char (&text)[40]) {
  int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number % 1000,
                             static_cast<unsigned>(place >> 16), static_cast<unsigned>(place & 0xFFFF));
  return length < 0 ? 0 : static_cast<size_t>(length);
}

void ReportRuntimeError(int number, uint32_t place) {
  ExplainFailure();
  char text[40];
  size_t length = FormatRuntimeError(number, place, text);
  Writer->WriteText(text, length);
  Writer->WriteLineEnd();
  EndProgram(number);
}
