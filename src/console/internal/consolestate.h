// The console's program-wide state and the calls its files make to each
// other, the same on every system. Only the console's own files include this.
#pragma once

#include <csignal>  // sig_atomic_t
#include <cstddef>
#include <cstdint>

#include "console.h"
#include "consoledevice.h"
#include "host.h"
#include "platform.h"

// Bytes gathered for the device before a write: the whole screen drawn anew
// with a colour change at every cell (2000 cells of at most 16 bytes of SGR
// and 3 of UTF-8, some 38 KB) fits, so a frame goes out in one write.
constexpr size_t OutputCapacity = 1 << 16;
// Key bytes read and not yet decoded: twice the longest escape sequence the
// decoder takes apart (32), so a whole sequence still fits behind the cut
// start of another; a buffer that fills is decoded as it stands.
constexpr size_t PendingCapacity = 64;
// A front cell the terminal may show anything in (never equal to a grid cell).
constexpr uint16_t UnknownCell = 0xFFFF;
// Grid writes between two looks at the clock.
constexpr uint32_t ChangesPerClockCheck = 256;
// Least time between two timed updates of the terminal.
constexpr int64_t PresentIntervalNs = 40 * 1000 * 1000;
// How long a lone Escape or a cut sequence waits for its next byte. A
// terminal sends a key's sequence in one write, so its bytes arrive together
// unless the link between splits them: a loaded SSH connection or a serial
// line delays the rest by tens of milliseconds, a congested one by a few
// hundred. 300 ms reads such a key whole, while a lone Escape still acts
// within a third of a second (no sooner can it be told from the start of a
// sequence); any other byte is never held back at all.
constexpr int KeyTimeoutMs = 300;
// Once that wait gives up on a sequence (a lone Escape taken as the Escape
// key, or a cut start dropped), bytes that arrive this soon after and carry
// the sequence on are its rest: they are dropped, so they never act as keys.
constexpr int BrokenTailMs = 1000;
// A paste whose end mark never comes ends when the input is quiet this long.
constexpr int PasteIdleMs = 1000;
// Room for the start of a sequence cut off by the wait.
constexpr size_t BrokenCapacity = 32;

// Bytes of an undo step's escape sequences: the longest the console enters
// ("ESC [ 0 m ESC [ ? 2 5 h", 10) with room to spare.
constexpr size_t UndoStepBytes = 16;
// Room for steps: the console enters at most three (colours and cursor, raw
// keys, the alternate screen), so the room never runs out; were it to, the
// step would not be entered rather than be kept in part.
constexpr int UndoStepCapacity = 8;

// A step of the terminal's undo list: it sends bytes, or sets the terminal's
// key modes (those kept before raw mode to undo, raw to redo).
enum UndoStepKind { UndoSendsBytes, UndoSetsKeyModes };
struct UndoStep {
  UndoStepKind Kind;
  char Redo[UndoStepBytes];
  size_t RedoLength;
  char Undo[UndoStepBytes];
  size_t UndoLength;
};

// Everything the console keeps, the same on every system (the system's own
// part is the platform folder's record). A reset clears it in one go.
struct ConsoleState {
  // The small fields first, then the grid and the terminal's front: a plain
  // run touches the pages of the grid's rows in use and of nothing beyond.
  ConsoleDevice Device;
  ConsoleOptions Options;
  bool Open;

  // Terminal devices.
  bool Owned;          // the program has taken over the top-left 80x25 cells
  bool AltScreen;      // the alternate screen is in use
  bool OutputDead;     // a write failed; nothing more is sent
  bool RedrawPending;  // the terminal must be cleared and drawn whole
  bool NoticeShown;    // the too-small notice is what the terminal shows
  bool TimedPresents;  // grid writes bring the terminal up to date now and then
  bool Interrupted;    // the program ends for the interrupt key
  bool EndingForSignal;  // a signal ends the run: a terminal that takes nothing is waited for only briefly
  bool Closing;        // the console is closing: a signal no longer cuts its end short
  bool KeyModesLost;   // the terminal's own key modes could not be put back
  char Report[40];     // the run-time error report shown, repeated on the shell's screen
  size_t ReportLength;
  int TerminalColumns;
  int TerminalRows;
  bool RowsChanged;  // the grid took a new height; GetKey tells the program (ScanResized)
  int RowsOwedBlank;  // grid rows from this one on are still to be blanked for the open
  int SentColumn;  // terminal cursor, 1-based; 0 when not known
  int SentRow;
  int SentColors;  // attribute in force, or UnknownColors / DefaultColors
  int ClearedColors;  // the colours of the last full clear, UnknownColors before one
  uint32_t ChangeCount;
  int64_t LastPresentNs;
  size_t OutputCount;

  // Key input.
  uint8_t Pending[PendingCapacity];  // bytes read and not yet decoded
  size_t PendingCount;
  bool HeldKey;  // the scan code of an extended key is still to come
  uint8_t HeldScan;
  uint8_t Broken[BrokenCapacity];  // a sequence's start the wait gave up on, and until when
  size_t BrokenCount;
  int64_t BrokenUntilMs;
  bool PastesAccepted;  // bracketed paste is on (AcceptPastes)
  bool KeyBytes;        // a device of DOS keys gives terminal bytes for now (TakeKeyBytes)
  bool InPaste;         // the bytes now read are pasted
  // The terminal's 8-bit set: each byte 0x80..0xFF it sends as its code page 437 byte.
  bool EightBitInput;
  int16_t TypedEightBit[128];
  // The terminal's set is still to be found: glyphs beyond printable ASCII,
  // the only ones that differ between sets, find it when first sent.
  bool CharsetPending;

  // Set by the signal handlers, taken by the program's flow (a termination
  // signal itself is noted in the host's NotedSignal).
  volatile sig_atomic_t StopSignal;      // the stop key (SIGTSTP)
  volatile sig_atomic_t ContinueSignal;  // the program runs again (SIGCONT)
  volatile sig_atomic_t ResizeSignal;    // the terminal's size changed (SIGWINCH)

  // The terminal's undo list (undo.cpp): a crash handler reads it at any
  // moment, so a step is complete before the count shows it.
  UndoStep UndoSteps[UndoStepCapacity];
  volatile sig_atomic_t UndoStepCount;

  char GlyphText[256][4];    // each code page 437 glyph in the terminal's character set
  uint8_t GlyphLength[256];  // and its bytes

  ConsoleGrid Grid;
  uint16_t Front[MostScreenRows][ScreenColumns];  // glyph | attribute << 8 as shown (a blank: background only)

  // The output buffer comes last: a reset clears everything before it and
  // leaves its bytes (never read beyond OutputCount) untouched, so a program
  // that sends little touches few of its pages.
  char Output[OutputCapacity];
};

// The one console of the program.
extern ConsoleState Console;

// How signals end the run (ending.cpp).
// Ends the program for the noted interrupt or termination signal.
[[noreturn]] void EndForSignal();

// The interrupt check every screen write and key read makes first. Once the
// run's outcome is settled a signal changes nothing.
inline void CheckInterrupt() {
  if (NotedSignal != 0 && !OutcomeSettled()) EndForSignal();
}

// The terminal's undo list (undo.cpp). Each change of the terminal's modes
// is entered together with what undoes it; the end, the suspension and a
// crash all replay the list backwards.
// A mode entered by sending redo (already sent by the caller), undone by sending undo.
void PushUndoBytes(const char* redo, const char* undo);
// The terminal's key modes, set raw by the caller: the modes kept undo it.
void PushUndoKeyModes();
// Forgets the last step entered, its mode left by the caller.
void PopUndoStep();
// Replays the undo steps backwards through the output (the list stays).
void UndoTerminal();
// Enters every mode again after a suspension, in the order first entered.
void RedoTerminal();
// Sets the terminal modes again (a resume the program did not stop for).
void RedoTerminalModes();
// Forgets every step (the terminal is back as it was).
void ForgetUndo();
// The crash path: the undo steps straight to the terminal, with the
// platform's calls that are safe in a signal handler alone.
void UndoTerminalAtCrash();

// The terminal's character set (charset.cpp).
enum TerminalCharset { CharsetUtf8, CharsetEightBit, CharsetAscii, CharsetCp437 };
// The glyphs in UTF-8, typed bytes read as UTF-8.
void PrepareGlyphs();
// The glyphs and typed bytes in a character set; codePoints are the 8-bit
// set's (byte 0x80 + i is code point codePoints[i], 0 for none).
void UseCharset(TerminalCharset charset, const uint32_t (&codePoints)[128]);
// The set a name means: UTF-8 for none, UTF-8 or ASCII and the C locale's
// ASCII (UTF-8 when it comes from the locale), code page 437 itself, else an
// 8-bit set the system knows (codePoints filled), else ASCII.
TerminalCharset ChooseCharset(const char* name, bool fromSetting, uint32_t (&codePoints)[128]);
// Takes the set from the sysop's setting or the locale.
void TakeTerminalCharset();

// Output buffering and flow (output.cpp).
// True while writes are sent as they happen (before the program owns the screen).
inline bool Flowing() { return Console.Device.Terminal && !Console.Owned; }
// Appends bytes to the output buffer (written out when it fills or at a present).
void SendBytes(const void* bytes, size_t count);
// Appends zero-terminated text, or a number in decimal.
void SendText(const char* text);
void SendNumber(int value);
// Appends a code page 437 glyph in the terminal's character set.
void SendGlyph(uint8_t glyph);
// Writes the output buffer out to the device.
void FlushOutput();
// Sends a glyph written while flowing; wrapped says the grid moved to the next row.
void FlowGlyph(uint8_t glyph, uint8_t attribute, bool wrapped);
// Sends a bell, backspace, carriage return or line feed while flowing.
void FlowControl(uint8_t byte, int column);
// Sends the end of a line while flowing.
void FlowNewLine();
// Sends a clear to the end of the line while flowing.
void FlowClearToEndOfLine(uint8_t attribute);
// Sends a bell (the terminal rings; the grid shows nothing).
void SendBell();

// Colour formatting (colors.cpp).
// Puts colours in force on the terminal: an attribute byte or DefaultColors.
void SendColors(int colors);
// The colours flowing text of an attribute goes out in: light grey on black
// is the terminal's own.
int FlowColors(uint8_t attribute);

// Sending the grid (present.cpp).
// Forgets what the terminal shows: every cell is sent at the next present.
void ForgetFront();
// Clears the whole terminal screen in the current colours and forgets what it showed.
void SendFullClear();
// Brings the terminal up to date when enough time has passed.
void PresentIfDue();
// Starts the clock of the timed updates.
void StartPresentClock();

// Counts a grid write; now and then the terminal is brought up to date.
inline void NoteChange() {
  if (Console.TimedPresents && (++Console.ChangeCount % ChangesPerClockCheck) == 0) PresentIfDue();
}

// The terminal's modes and size (modes.cpp).
// Asks the device for its size; a grid that follows the terminal's rows takes
// its new height (the note RowsChanged tells the program).
void QueryTerminalSize();
// The terminal is smaller than the program needs: it shows the notice alone.
inline bool TerminalTooSmall() {
  return Console.TerminalColumns < Console.Options.LeastColumns || Console.TerminalRows < Console.Options.LeastRows;
}
// The program takes over the screen: the alternate screen when asked for,
// a full clear when it starts with ClearScreen.
void TakeOwnership(bool cleared);
// Takes the notes of a continue (the modes set again) and a resize (the size
// asked again); either redraws the screen whole.
void TakeTerminalNotes();
// Takes the screen up again after a suspension: modes again, full redraw.
void ResumeScreen();
// Gives up the terminal, stops the program, and takes it up again on resume.
void SuspendConsole();

// Input (input.cpp).
// Throws away keys typed and not yet read.
void DiscardKeys();

// Plain devices (transcript.cpp).
// Prints the grid as plain text through the device.
void WriteTranscript();
