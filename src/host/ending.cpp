// The program's one exit path, the noted termination signal and the
// run-time error report.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "platform.h"

namespace {

// Room for every step a run registers: the console's restore, the failure
// line, the list's or a new file's temporary, with room to spare; a step
// past the room would be lost silently, so it is kept generous.
constexpr int MaxExitSteps = 8;
void (*ExitSteps[MaxExitSteps])() = {};
int ExitStepCount = 0;

void ExitProcess(int code) { std::exit(code); }
void (*EndHook)(int) = ExitProcess;

void (*SignalEnd)() = nullptr;
bool Settled = false;
int FailedEndCode = 0;

void WriteAll(const char* text, size_t length) { (void)WriteStream(StandardOutputStream, text, length); }

void WritePlainLineEnd() { WriteAll("\n", 1); }

const ReportWriter PlainWriter = {WriteAll, WritePlainLineEnd};
const ReportWriter* Writer = &PlainWriter;

}  // namespace

volatile sig_atomic_t NotedSignal = 0;

void SetSignalEnd(void (*end)()) { SignalEnd = end; }

void EndIfSignalNoted() {
  const int signal = NotedSignal;
  if (signal == 0 || Settled) return;
  if (SignalEnd != nullptr) SignalEnd();
  NotedSignal = 0;
  EndProgram(SignalExitBase + signal);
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
  if (code == 0 && FailedEndCode != 0) code = FailedEndCode;
  FailedEndCode = 0;
  EndHook(code);
  std::abort();
}

void FailEnd(int code) {
  if (FailedEndCode == 0) FailedEndCode = code;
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
