// Opening and closing the console: choosing the device, the exit step and
// the run-time error report writer, and undoing every terminal change.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "consolestate.h"
#include "host.h"

ConsoleState Console;

namespace {

// The record holds bytes and numbers alone, so zero bytes are its reset.
static_assert(std::is_trivially_copyable_v<ConsoleState> && std::is_standard_layout_v<ConsoleState>);

// Everything back to a blank grid in light grey on black, cursor at 1,1.
// The cells are blanked (those beyond the rows in use only when they come
// in use or the grid is looked at whole) and the front is marked unknown,
// the front only for a terminal, which alone is drawn on: a plain run never
// touches the pages of either beyond its screen.
constexpr size_t CellsAt = offsetof(ConsoleState, Grid) + offsetof(ConsoleGrid, Cells);
constexpr size_t CellsEnd = CellsAt + sizeof(ConsoleGrid::Cells);
constexpr size_t FrontAt = offsetof(ConsoleState, Front);
constexpr size_t FrontEnd = FrontAt + sizeof(ConsoleState::Front);
// The grid's cells, the front and the output buffer close the record, with
// nothing but padding between them: all of the record before the cells is
// the rest.
static_assert(CellsEnd <= FrontAt && FrontAt - CellsEnd < alignof(ConsoleGrid));
static_assert(FrontEnd <= offsetof(ConsoleState, Output) && offsetof(ConsoleState, Output) - FrontEnd < alignof(ConsoleState));

void ResetConsole(const ConsoleDevice& device, const ConsoleOptions& options) {
  char* const state = reinterpret_cast<char*>(&Console);
  std::memset(state, 0, CellsAt);
  NotedSignal = 0;
  SetOutcomeSettled(false);
  // The rows in use now; the rest as the grid grows or is looked at whole.
  ConsoleGrid& grid = Console.Grid;
  for (int r = 0; r < ScreenRows; ++r) {
    for (Cell& cell : grid.Cells[r]) cell = {32, DefaultAttribute};
  }
  Console.RowsOwedBlank = ScreenRows;
  grid.Rows = ScreenRows;
  grid.Column = 1;
  grid.Row = 1;
  grid.Foreground = DefaultForeground;
  grid.Background = DefaultAttribute >> 4;
  Console.Device = device;
  Console.Options = options;
  Console.SentColors = UnknownColors;
  Console.ClearedColors = UnknownColors;
  if (device.Terminal) {
    for (auto& row : Console.Front) {
      for (uint16_t& cell : row) cell = UnknownCell;
    }
  }
  PrepareGlyphs();
}

// The run-time error report goes through the grid, after what the screen has.
void ReportText(const char* text, size_t length) {
  if (length > sizeof Console.Report) length = sizeof Console.Report;
  std::memcpy(Console.Report, text, length);
  Console.ReportLength = length;
  PresentConsole();
  PutText(text, length);
}

void ReportLineEnd() { NewLine(); }

const ReportWriter GridReportWriter = {ReportText, ReportLineEnd};

void CloseConsoleAtExit();

// A line of the console's own on standard error: the program's name, then
// the text, through the host's one writer of the standard streams.
void WriteProgramLine(const char* program, const char* first, const char* second) {
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s: %s%s\n", program, first, second);
  if (length > 0) WriteStream(StandardErrorStream, line, std::min(static_cast<size_t>(length), sizeof line - 1));
}

// Closes the console; exiting, as the program's exit step, leaves what of the
// signal handling the platform keeps to the process's end.
void ShutConsole(bool exiting) {
  if (!Console.Open) return;
  Console.Closing = true;
  if (Console.Device.Terminal) {
    const bool leavesAlternate = Console.AltScreen;
    PresentConsole();
    UndoTerminal();
    // The "^C" of an interrupt and a run-time error report went to the
    // alternate screen, which is gone now: repeat them on the shell's screen,
    // where the shell shows what a command said last.
    if (leavesAlternate && Console.Interrupted) SendBytes("^C\r\n", 4);
    if (leavesAlternate && Console.ReportLength > 0) {
      SendBytes(Console.Report, Console.ReportLength);
      SendBytes("\r\n", 2);
    }
    FlushOutput();
  } else {
    WriteTranscript();
  }
  CloseTerminalOutput();
  ForgetUndo();
  if (exiting) {
    RemoveSignalHandlersAtExit();
  } else {
    RemoveSignalHandlers();
  }
  Console.Open = false;
  SetReportWriter(nullptr);
  SetSignalEnd(nullptr);
  RemoveExitStep(CloseConsoleAtExit);
  if (Console.KeyModesLost) {
    WriteProgramLine(Console.Options.Program, "the terminal's modes could not be put back; ", KeyModesRepair);
    FailEnd(1);
  }
}

void CloseConsoleAtExit() { ShutConsole(true); }

}  // namespace

void AttachConsole(const ConsoleDevice& device, const ConsoleOptions& options) {
  // A console left open by an earlier test is closed before the next opens.
  if (Console.Open) CloseConsole();
  ResetConsole(device, options);
  if (device.Terminal) {
    QueryTerminalSize();
    // The height found at the start is no change for the program to hear of.
    Console.RowsChanged = false;
    // Whatever the program sends, the end leaves the terminal's own colours
    // and a visible cursor.
    PushUndoBytes("", "\x1b[0m\x1b[?25h");
  }
  Console.Open = true;
  AddExitStep(CloseConsoleAtExit);
  SetReportWriter(&GridReportWriter);
  SetSignalEnd(EndForSignal);
}

bool OpenConsole(const ConsoleOptions& options) {
  FillStandardStreams();
  const bool terminal = UsableTerminal();
  if (options.RawKeys && (!terminal || !KeyTerminal())) return false;
  AttachConsole(terminal ? TerminalDevice : PlainDevice, options);
  // A terminal's keys and screen need the set at once; a plain run's text,
  // as a rule all ASCII, finds it only when a glyph beyond ASCII is written.
  if (terminal) {
    TakeTerminalCharset();
  } else {
    Console.CharsetPending = true;
  }
  if (terminal) {
    OpenTerminalOutput();
    Console.TimedPresents = true;
    StartPresentClock();
  }
  InstallSignalHandlers(terminal, options.RawKeys);
  char reason[128] = {};
  if (options.RawKeys && !EnterRawMode(reason)) {
    // A terminal that keeps reading whole lines would leave the program
    // waiting for Enter: the run ends here, the terminal as it was.
    CloseConsole();
    WriteProgramLine(options.Program, "the terminal refused raw mode, which reading single keys needs: ", reason);
    EndProgram(1);
  }
  return true;
}

void CloseConsole() { ShutConsole(false); }
