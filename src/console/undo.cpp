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

UndoStep* NextStep() {
  if (Console.UndoStepCount >= UndoStepCapacity) return nullptr;
  UndoStep* step = &Console.UndoSteps[Console.UndoStepCount];
  std::memset(step, 0, sizeof *step);
  return step;
}

void CopyBytes(char (&into)[UndoStepBytes], size_t& length, const char* text) {
  length = std::strlen(text);
  if (length > UndoStepBytes) length = UndoStepBytes;
  std::memcpy(into, text, length);
}

// The step is complete before the count shows it to a crash handler.
void Publish() {
  std::atomic_signal_fence(std::memory_order_release);
  Console.UndoStepCount = Console.UndoStepCount + 1;
}

// Undoes or redoes one step, its bytes through the console's output.
void ApplyStep(const UndoStep& step, bool undo) {
  if (step.Kind == UndoSendsBytes) {
    SendBytes(undo ? step.Undo : step.Redo, undo ? step.UndoLength : step.RedoLength);
  } else if (!ApplyKeyModes(!undo) && undo) {
    Console.KeyModesLost = true;
  }
}

}  // namespace

void PushUndoBytes(const char* redo, const char* undo) {
  UndoStep* step = NextStep();
  if (step == nullptr) return;
  step->Kind = UndoSendsBytes;
  CopyBytes(step->Redo, step->RedoLength, redo);
  CopyBytes(step->Undo, step->UndoLength, undo);
  Publish();
}

void PushUndoKeyModes() {
  UndoStep* step = NextStep();
  if (step == nullptr) return;
  step->Kind = UndoSetsKeyModes;
  Publish();
}

void PopUndoStep() {
  if (Console.UndoStepCount > 0) Console.UndoStepCount = Console.UndoStepCount - 1;
}

void UndoTerminal() {
  for (int i = Console.UndoStepCount - 1; i >= 0; --i) ApplyStep(Console.UndoSteps[i], true);
  Console.SentColors = DefaultColors;
}

void RedoTerminal() {
  for (int i = 0; i < Console.UndoStepCount; ++i) ApplyStep(Console.UndoSteps[i], false);
  Console.SentColors = UnknownColors;
}

void RedoTerminalModes() {
  for (int i = 0; i < Console.UndoStepCount; ++i) {
    if (Console.UndoSteps[i].Kind == UndoSetsKeyModes) ApplyStep(Console.UndoSteps[i], false);
  }
}

void ForgetUndo() { Console.UndoStepCount = 0; }

void UndoTerminalAtCrash() {
  const int count = Console.UndoStepCount;
  std::atomic_signal_fence(std::memory_order_acquire);
  for (int i = count - 1; i >= 0; --i) {
    const UndoStep& step = Console.UndoSteps[i];
    if (step.Kind == UndoSendsBytes) {
      WriteAtCrash(step.Undo, step.UndoLength);
    } else {
      ApplyKeyModes(false);
    }
  }
}
