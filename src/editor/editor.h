// The settings editor musterly-config: coloured writers that obey pipe colour
// codes, the three keyboard readers, the editor screen with its live preview
// of the list file, and the command loop that edits and saves MUSTERLY.CFG.
// Everything is drawn through the console grid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "list.h"
#include "settings.h"

// Longest line ReadLine accepts: the most a short string's length byte counts
// (each field then keeps as much as its capacity holds).
constexpr int LineLimit = 255;

// The editor's program-wide state.
struct EditorState {
  SettingsRecord Settings;             // the record being edited, loaded once
  bool Quit;                           // set by Q
  uint8_t Command;                     // the command letter last read
  uint8_t LineBuffer[LineLimit + 1];   // ReadLine text (room for an appended '\')
  uint8_t SeparatorBuffer[1];          // the separator entry, one character
  uint8_t ColorBuffer[2];              // ReadColorCode digits
  HostFailure RefusedOpen;             // why an existing file could not be opened for writing
  bool Refused;                        // the entry row says why a name was refused, until the next command
};

// The one editor state of the program.
extern EditorState Editor;

// Writes text onto the console obeying its pipe colour codes (the list's
// rules, WriteColoredTo); ends the line when asked.
void WriteColored(const char* text, size_t length, bool newline);
// Writes a zero-terminated text onto the console obeying its pipe colour codes.
void WriteColored(const char* text, bool newline);

// A text being put together for WriteColored (longer texts are cut).
struct TextBuffer {
  char Data[160];
  size_t Length;
};

// Empties the buffer.
void ClearText(TextBuffer& text);
// Appends bytes, as many as fit.
void AppendText(TextBuffer& text, const void* bytes, size_t length);
// Appends a zero-terminated text.
void AppendText(TextBuffer& text, const char* bytes);
// Appends one byte.
void AppendByte(TextBuffer& text, uint8_t byte);
// Appends the significant characters of a settings text.
template <size_t Capacity>
void AppendField(TextBuffer& text, const ShortString<Capacity>& field) {
  AppendText(text, field.Chars, TextLength(field));
}
// Appends spaces until the text is width long.
void PadText(TextBuffer& text, size_t width);

// Writes "<K> label": brackets, key letter and the rest of item in their colours.
void WriteMenuItem(int bracketColor, int keyColor, int labelColor, const char* brackets,
                   size_t bracketsLength, const char* item, size_t itemLength, bool newline);
// Writes text in colourBefore and leaves colourAfter in force.
void WritePrompt(int colorBefore, int colorAfter, const char* text, size_t length);
// Shows the first two characters of code in the colour they name, with a line end.
void ShowColorCode(const uint8_t* code, size_t length);
// Writes n spaces in the current colours and puts the cursor back.
void BlankField(int n);

// Reads keys until one (upper-cased) is in allowed, echoes it, ends the line.
// Extended keys (0 + scan code) are no command and are skipped whole.
uint8_t ReadCommandKey(const char* allowed, size_t allowedLength);
// Reads a line of at most maxLength (1-255) bytes into text, echoing it;
// Enter ends it, Escape cancels it (returns 0). Returns the length.
size_t ReadLine(int maxLength, uint8_t* text);
// Shows the palette on the palette row and the prompt on the input row, then
// reads a colour code from 01 to 15 into code, ended by Enter.
void ReadColorCode(const char* noun, size_t nounLength, uint8_t (&code)[2]);

// Every entry prompt starts so, followed by what it asks for.
constexpr const char* EntryPromptLead = "Enter new ";

// Screen rows outside the menu.
constexpr int CommandRow = 13;  // the command prompt
constexpr int InputRow = 15;    // entry prompts and typing
constexpr int PaletteRow = 16;  // the palette during a colour entry
// The preview shows lines 2 to 9 of a one-user list with the sample values.
constexpr int HeadingRow = 18;
constexpr int TitleRow = 20;
constexpr int FirstSeparatorRow = 21;
constexpr int SampleRow = 22;
constexpr int SecondSeparatorRow = 23;
constexpr int TotalRow = 24;
constexpr int CreditRow = 25;

// What a menu letter edits, and so how its entry and its value work.
enum class ItemKind : uint8_t {
  Path,       // a text read as a line, upper-cased, always ending in '\'
  Name,       // a text read as a line, upper-cased
  Character,  // one byte, shown in the separator's colour
  Color,      // a two-digit colour code; its preview pieces are redrawn
  Switch,     // a Y/N byte flipped by the letter
  Reset,      // every setting back to its default
  Quit,       // save and end
};

// What a colour change rewrites in the preview.
enum class PieceKind : uint8_t {
  None,
  Text,            // Text at Column, Row, without its trailing blanks
  SeparatorValue,  // the separator character at its menu place
  Separator,       // the separator row Row, in full
  Total,           // the total row, in full
  Credit,          // the credit row, in full
};

struct PreviewPiece {
  PieceKind Kind;
  int Column;
  int Row;
  const char* Text;
};

// One menu letter: where and how it is shown, what it edits and redraws.
struct MenuItem {
  const char* Label;  // key letter, then the label: "APath to CONFIG.TG  : "
  int Column;         // where the item starts
  int Row;
  ItemKind Kind;
  size_t Field;       // offset of the setting in SettingsRecord (Reset, Quit: none)
  const char* Noun;   // what its entry prompt asks for
  size_t Capacity;    // characters the setting holds, the most an entry takes
  PreviewPiece Pieces[3];
};

constexpr size_t MenuItemCount = 17;
// The menu, A to Q: left column A-I from row 3, right column J-Q from row 4.
extern const MenuItem MenuItems[MenuItemCount];

// The item of a command letter, or nullptr.
const MenuItem* FindMenuItem(uint8_t letter);
// The column where an item's value starts, behind "<K> label".
int ValueColumn(const MenuItem& item);
// The characters of a text or colour item's setting and how many count.
const uint8_t* FieldChars(const SettingsRecord& settings, const MenuItem& item);
size_t FieldLength(const SettingsRecord& settings, const MenuItem& item);
// Stores a text or colour into an item's setting, cut to its capacity.
void StoreField(SettingsRecord& settings, const MenuItem& item, const uint8_t* text, size_t length);
// The byte of a character or switch item's setting.
uint8_t& FieldByte(SettingsRecord& settings, const MenuItem& item);
const uint8_t& FieldByte(const SettingsRecord& settings, const MenuItem& item);

// Writes an item's value at the cursor as the menu shows it; a colour code
// always ends its line, the others only when newline is set.
void WriteItemValue(const MenuItem& item, const SettingsRecord& settings, bool newline);
// Draws the whole editor screen: title, menu with values, preview.
void DrawEditorScreen(const SettingsRecord& settings);
// Redraws a changed colour item (C, D, F-M) in the menu and its preview
// pieces, then clears the input and palette rows.
void RedrawAfterColor(uint8_t item, const SettingsRecord& settings);
// Reads a new colour for item letter (C, D, F-M) into the edited record and redraws.
void EditColor(uint8_t letter);

// What musterly-config asks of the console: raw keys on a terminal, the
// alternate screen, at least 80x25 (a notice titled "MUSTERLY Config"
// until then); 255 for the interrupt key, 128 + n for signal n.
extern const ConsoleOptions EditorConsole;

// Runs the editor: loads or creates MUSTERLY.CFG, draws, runs commands until
// Q, saves. Returns the exit code.
int RunEditor();
