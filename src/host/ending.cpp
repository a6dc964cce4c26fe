// The program's one exit path, the noted termination signal and the
// run-time error report.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "platform.h"
#include "runstate.h"

namespace {

void ExitProcess(int code) { std::exit(code); }

void WriteAll(const char* text, size_t length) { (void)WriteStream(StandardOutputStream, text, length); }

void WritePlainLineEnd() { WriteAll("\n", 1); }

const ReportWriter PlainWriter = {WriteAll, WritePlainLineEnd};

}  // namespace

// Constant initialisation makes the record usable before any start-up code runs. EndHook and
// Writer are never null, since their setters turn nullptr into the defaults, so both are called
// unchecked.
constinit HostRunState HostRun = {.EndHook = ExitProcess, .Writer = &PlainWriter};

volatile sig_atomic_t& NotedSignal = HostRun.NotedSignal;

void SetSignalEnd(void (*end)()) { HostRun.SignalEnd = end; }

void EndIfSignalNoted() {
  const int signal = NotedSignal;
  // A settled outcome leaves the note standing, so it counts again if SetOutcomeSettled(false)
  // follows.
  if (signal == 0 || HostRun.Settled) return;
  if (HostRun.SignalEnd != nullptr) HostRun.SignalEnd();
  // Cleared first, so that an exit step that comes back here does not end the program again; the
  // local copy still gives the code, 130 for signal 2.
  NotedSignal = 0;
  EndProgram(SignalExitBase + signal);
}

void SetOutcomeSettled(bool settled) { HostRun.Settled = settled; }

bool OutcomeSettled() { return HostRun.Settled; }

void AddExitStep(void (*step)()) {
  for (int i = 0; i < HostRun.ExitStepCount; ++i) {
    if (HostRun.ExitSteps[i] == step) return;
  }
  if (HostRun.ExitStepCount < MaxExitSteps) HostRun.ExitSteps[HostRun.ExitStepCount++] = step;
}

void RemoveExitStep(void (*step)()) {
  for (int i = 0; i < HostRun.ExitStepCount; ++i) {
    if (HostRun.ExitSteps[i] != step) continue;
    // Closing the gap in order keeps the last-registered-first sequence.
    for (int k = i + 1; k < HostRun.ExitStepCount; ++k) HostRun.ExitSteps[k - 1] = HostRun.ExitSteps[k];
    --HostRun.ExitStepCount;
    return;
  }
}

void EndProgram(int code) {
  // Each step runs once, even if one of them ends the program again.
  while (HostRun.ExitStepCount > 0) {
    // The count drops before the call, so a step may register another, which runs next.
    void (*step)() = HostRun.ExitSteps[--HostRun.ExitStepCount];
    step();
  }
  // A failed step replaces only success: 0 becomes its code, 5 stays 5.
  if (code == 0 && HostRun.FailedEndCode != 0) code = HostRun.FailedEndCode;
  HostRun.FailedEndCode = 0;
  HostRun.EndHook(code);
  // Reached only when the hook returns, which a noreturn function must not do.
  std::abort();
}

void FailEnd(int code) {
  if (HostRun.FailedEndCode == 0) HostRun.FailedEndCode = code;
}

void SetEndHook(void (*hook)(int code)) { HostRun.EndHook = hook == nullptr ? ExitProcess : hook; }

void SetReportWriter(const ReportWriter* writer) { HostRun.Writer = writer == nullptr ? &PlainWriter : writer; }

size_t FormatRuntimeError(int number, uint32_t place, char (&text)[40]) {
  // The remainder keeps the number to three digits: 1005 at 0x00121A2B gives "Runtime error 005 at
  // 0012:1A2B.", 31 characters.
  int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number % 1000,
                             static_cast<unsigned>(place >> 16), static_cast<unsigned>(place & 0xFFFF));
  return length < 0 ? 0 : static_cast<size_t>(length);
}

void ReportRuntimeError(int number, uint32_t place) {
  // Must precede EndProgram, whose exit step writes the failure's line only when this mark is set.
  ExplainFailure();
  char text[40];
  size_t length = FormatRuntimeError(number, place, text);
  HostRun.Writer->WriteText(text, length);
  HostRun.Writer->WriteLineEnd();
  EndProgram(number);
}
