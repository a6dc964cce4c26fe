// The terminal's undo list: every change of the terminal's modes (the
// colours and cursor, raw mode, the alternate screen) is entered here when it
// is made, with what undoes it and what makes it again. The normal end, the
// suspension and the crash handler all replay the one list backwards; a
// resume replays it forwards. The list is a fixed array whose count is
// raised only after a step is complete, so a crash handler may read it at
// any moment.
#include <atomic>
#include <cstring>

#include "consolestate.h"

namespace {

constexpr size_t StepBytes = 16;
constexpr int StepCapacity = 8;

// A step sends bytes, or sets the terminal's key modes (those kept before
// raw mode to undo, raw to redo).
enum StepKind { StepBytesKind, StepKeyModesKind };

struct UndoStep {
  StepKind Kind;
  char Redo[StepBytes];
  size_t RedoLength;
  char Undo[StepBytes];
  size_t UndoLength;
};

UndoStep Steps[StepCapacity];
volatile sig_atomic_t StepCount = 0;

UndoStep* NextStep() {
  if (StepCount >= StepCapacity) return nullptr;
  UndoStep* step = &Steps[StepCount];
  std::memset(step, 0, sizeof *step);
  return step;
}

void CopyBytes(char (&into)[StepBytes], size_t& length, const char* text) {
  length = std::strlen(text);
  if (length > StepBytes) length = StepBytes;
  std::memcpy(into, text, length);
}

// The step is complete before the count shows it to a crash handler.
void Publish() {
  std::atomic_signal_fence(std::memory_order_release);
  StepCount = StepCount + 1;
}

// Undoes or redoes one step, its bytes through the console's output.
void ApplyStep(const UndoStep& step, bool undo) {
  if (step.Kind == StepBytesKind) {
    SendBytes(undo ? step.Undo : step.Redo, undo ? step.UndoLength : step.RedoLength);
  } else {
    ApplyKeyModes(!undo);
  }
}

}  // namespace

void PushUndoBytes(const char* redo, const char* undo) {
  UndoStep* step = NextStep();
  if (step == nullptr) return;
  step->Kind = StepBytesKind;
  CopyBytes(step->Redo, step->RedoLength, redo);
  CopyBytes(step->Undo, step->UndoLength, undo);
  Publish();
}

void PushUndoKeyModes() {
  UndoStep* step = NextStep();
  if (step == nullptr) return;
  step->Kind = StepKeyModesKind;
  Publish();
}

void UndoTerminal() {
  for (int i = StepCount - 1; i >= 0; --i) ApplyStep(Steps[i], true);
  Console.SentColors = DefaultColors;
}

void RedoTerminal() {
  for (int i = 0; i < StepCount; ++i) ApplyStep(Steps[i], false);
  Console.SentColors = UnknownColors;
}

void RedoTerminalModes() {
  for (int i = 0; i < StepCount; ++i) {
    if (Steps[i].Kind == StepKeyModesKind) ApplyStep(Steps[i], false);
  }
}

void ForgetUndo() { StepCount = 0; }

void UndoTerminalAtCrash() {
  const int count = StepCount;
  std::atomic_signal_fence(std::memory_order_acquire);
  for (int i = count - 1; i >= 0; --i) {
    const UndoStep& step = Steps[i];
    if (step.Kind == StepBytesKind) {
      WriteAtCrash(step.Undo, step.UndoLength);
    } else {
      ApplyKeyModes(false);
    }
  }
}
