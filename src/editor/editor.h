// The settings editor musterly-config: coloured writers that obey pipe colour
// codes, the three keyboard readers, the editor screen with its live preview
// of the list file, and the command loop that edits and saves MUSTERLY.CFG.
// Everything is drawn through the console grid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colored.h"
#include "settings.h"

// Longest line ReadLine accepts.
constexpr int LineLimit = 255;

// The editor's program-wide state.
struct EditorState {
  SettingsRecord Settings;             // the record being edited, loaded once
  bool Quit;                           // set by Q
  uint8_t Command;                     // the command letter last read
  uint8_t LineBuffer[LineLimit + 1];   // ReadLine text (room for an appended '\')
  uint8_t SeparatorBuffer[1];          // the separator entry, one character
  uint8_t ColorBuffer[2];              // ReadColorCode digits
};

// The one editor state of the program.
extern EditorState Editor;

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

// Sample user of the preview.
constexpr const char* SampleName = "Sample User";
// Sample location of the preview.
constexpr const char* SampleLocation = "Anytown, ST";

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
// Shows the palette on row 16 and the prompt on row 15, then reads a colour
// code from 01 to 15 into code, ended by Enter.
void ReadColorCode(const char* noun, size_t nounLength, uint8_t (&code)[2]);

// Writes "|15" + a settings text through WriteColored: a menu value in white.
template <size_t Capacity>
void WriteWhiteField(const ShortString<Capacity>& field, bool newline) {
  TextBuffer line;
  ClearText(line);
  AppendText(line, "|15", 3);
  AppendField(line, field);
  WriteColored(line.Data, line.Length, newline);
}
// Writes "|15" + one byte through WriteColored.
void WriteWhiteByte(uint8_t byte, bool newline);
// Writes the separator character in the separator colour, with a line end, as the menu shows it.
void WriteSeparatorValue(const SettingsRecord& settings);

// Draws the whole editor screen: title, menu with values, preview.
void DrawEditorScreen(const SettingsRecord& settings);
// Redraws a changed colour item (C, D, F-M) in the menu and the preview,
// then clears rows 15 and 16.
void RedrawAfterColor(uint8_t item, const SettingsRecord& settings);
// Reads a new colour for item letter (C, D, F-M) into the edited record and redraws.
void EditColor(uint8_t letter);

// Runs the editor: loads or creates MUSTERLY.CFG, draws, runs commands until
// Q, saves. Returns the exit code.
int RunEditor();
