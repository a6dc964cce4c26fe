// The editor screen: title, the two-column menu with the current values, and
// the preview of the list file in the chosen colours; plus the partial redraw
// after one colour has changed.
#include <cstring>

#include "console.h"
#include "editor.h"

// Texts and places of the preview, shared by the full draw and the redraws.
static constexpr int PreviewRow = 18;
static constexpr int TitleRow = 20;
static constexpr int FirstSeparatorRow = 21;
static constexpr int SampleRow = 22;
static constexpr int SecondSeparatorRow = 23;
static constexpr int TotalRow = 24;
static constexpr int CreditRow = 25;
static constexpr int SeparatorCopies = 79;

// Writes "|" + the colour + text through WriteColored.
static void WriteInColor(const ColorCode& color, const char* text, size_t length, bool newline) {
  TextBuffer line;
  ClearText(line);
  AppendByte(line, '|');
  AppendField(line, color);
  AppendText(line, text, length);
  WriteColored(line.Data, line.Length, newline);
}

static void WriteInColor(const ColorCode& color, const char* text, bool newline) {
  WriteInColor(color, text, std::strlen(text), newline);
}

// Writes a menu item in the editor's colours: blue brackets, light blue key, grey label.
static void WriteItem(const char* item, bool newline) {
  WriteMenuItem(1, 9, 7, "<>", 2, item, std::strlen(item), newline);
}

void WriteWhiteByte(uint8_t byte, bool newline) {
  char line[4] = {'|', '1', '5', static_cast<char>(byte)};
  WriteColored(line, 4, newline);
}

void WriteSeparatorValue(const SettingsRecord& settings) {
  char byte = static_cast<char>(settings.SeparatorChar);
  WriteInColor(settings.SeparatorColor, &byte, 1, true);
}

static void WriteShownColor(const ColorCode& color) { ShowColorCode(color.Chars, TextLength(color)); }

// A separator row: the colour through WriteColored, the copies written directly.
static void WriteSeparatorRow(const SettingsRecord& settings, bool newline) {
  WriteInColor(settings.SeparatorColor, "", 0, false);
  for (int i = 0; i < SeparatorCopies; ++i) PutByte(settings.SeparatorChar);
  if (newline) NewLine();
}

static void WriteTotalRow(const SettingsRecord& settings) {
  TextBuffer line;
  ClearText(line);
  AppendByte(line, '|');
  AppendField(line, settings.Footer1Color);
  AppendText(line, "Total of |");
  AppendField(line, settings.TotalUsersColor);
  AppendText(line, "1 |");
  AppendField(line, settings.Footer1Color);
  AppendText(line, "users listed.");
  WriteColored(line.Data, line.Length, true);
}

static void WriteCreditRow(const SettingsRecord& settings) {
  TextBuffer line;
  ClearText(line);
  AppendByte(line, '|');
  AppendField(line, settings.Footer2Color);
  AppendText(line, "Created by MUSTERLY v");
  AppendText(line, VersionText);
  AppendByte(line, ' ');
  AppendText(line, CreditText);
  // Row 25 gets no line end, so the screen never scrolls.
  WriteColored(line.Data, line.Length, false);
}

static void WritePreview(const SettingsRecord& settings) {
  MoveCursor(1, PreviewRow);
  TextBuffer line;
  ClearText(line);
  AppendByte(line, '|');
  AppendField(line, settings.HeaderColor);
  AppendText(line, "Complete Listing of Users on |");
  AppendField(line, settings.BbsNameColor);
  AppendText(line, "Your BBS");
  WriteColored(line.Data, line.Length, true);
  NewLine();

  ClearText(line);
  AppendByte(line, '|');
  AppendField(line, settings.UserNameColor);
  AppendText(line, "User Name");
  PadText(line, line.Length + 25);
  AppendByte(line, '|');
  AppendField(line, settings.LocationColor);
  AppendText(line, "Calling From");
  PadText(line, line.Length + 18);
  AppendByte(line, '|');
  AppendField(line, settings.GenderColor);
  AppendText(line, "Sex   |");
  AppendField(line, settings.LastOnColor);
  AppendText(line, "Last Call");
  WriteColored(line.Data, line.Length, true);

  WriteSeparatorRow(settings, true);

  ClearText(line);
  AppendByte(line, '|');
  AppendField(line, settings.UserNameColor);
  size_t start = line.Length;
  AppendText(line, SampleName);
  PadText(line, start + 34);
  AppendByte(line, '|');
  AppendField(line, settings.LocationColor);
  start = line.Length;
  AppendText(line, SampleLocation);
  PadText(line, start + 30);
  AppendByte(line, '|');
  AppendField(line, settings.GenderColor);
  AppendText(line, " M     |");
  AppendField(line, settings.LastOnColor);
  AppendText(line, ReleaseDateText);
  WriteColored(line.Data, line.Length, true);

  WriteSeparatorRow(settings, true);
  WriteTotalRow(settings);
  WriteCreditRow(settings);
}

void DrawEditorScreen(const SettingsRecord& settings) {
  ClearScreen();
  TextBuffer title;
  ClearText(title);
  AppendText(title, "|09MUSTERLY Config v");
  AppendText(title, VersionText);
  AppendText(title, " / ");
  AppendText(title, ReleaseDateText);
  WriteColored(title.Data, title.Length, true);
  NewLine();

  WriteItem("APath to CONFIG.TG  : ", false);
  WriteWhiteField(settings.ConfigPath, true);
  WriteItem("BOutput File        : ", false);
  WriteWhiteField(settings.OutputFile, true);
  WriteItem("CHeader Color       : ", false);
  WriteShownColor(settings.HeaderColor);
  WriteItem("DBBS Name Color     : ", false);
  WriteShownColor(settings.BbsNameColor);
  WriteItem("ESeparator Character: ", false);
  WriteSeparatorValue(settings);
  WriteItem("FSeparator Color    : ", false);
  WriteShownColor(settings.SeparatorColor);
  WriteItem("GUser Name Color    : ", false);
  WriteShownColor(settings.UserNameColor);
  WriteItem("HUser Location Color: ", false);
  WriteShownColor(settings.LocationColor);
  WriteItem("IUser Gender Color  : ", false);
  WriteShownColor(settings.GenderColor);

  MoveCursor(40, 4);
  WriteItem("JUser Last On Color   : ", false);
  WriteShownColor(settings.LastOnColor);
  MoveCursor(40, 5);
  WriteItem("KFooter 1 Color       : ", false);
  WriteShownColor(settings.Footer1Color);
  MoveCursor(40, 6);
  WriteItem("LFooter 2 Color       : ", false);
  WriteShownColor(settings.Footer2Color);
  MoveCursor(40, 7);
  WriteItem("MTotal Users Color    : ", false);
  WriteShownColor(settings.TotalUsersColor);
  MoveCursor(40, 8);
  WriteItem("NClear Screen MCI     : ", false);
  WriteWhiteByte(settings.ClearScreenMci, true);
  MoveCursor(40, 9);
  WriteItem("OUse Color Codes      : ", false);
  WriteWhiteByte(settings.UseColorCodes, true);
  MoveCursor(40, 10);
  WriteItem("PReset to Default Values", true);
  MoveCursor(40, 11);
  WriteItem("QQuit MUSTERLY Config", true);

  WritePreview(settings);
}

// A preview text rewritten in its item's new colour.
struct PreviewPiece {
  int Column;
  int Row;
  const char* Text;  // nullptr: no piece
};

// Where each colour item's code is shown in the menu, and the preview texts
// drawn in that colour (the separator and footer rows are redrawn whole).
struct ColorPlace {
  uint8_t Item;
  int Column;
  int Row;
  ColorCode SettingsRecord::* Field;
  PreviewPiece Pieces[2];
};

static constexpr ColorPlace ColorPlaces[] = {
    {'C', 26, 5, &SettingsRecord::HeaderColor, {{1, PreviewRow, "Complete Listing of Users on"}, {}}},
    {'D', 26, 6, &SettingsRecord::BbsNameColor, {{30, PreviewRow, "Your BBS"}, {}}},
    {'F', 26, 8, &SettingsRecord::SeparatorColor, {}},
    {'G', 26, 9, &SettingsRecord::UserNameColor, {{1, TitleRow, "User Name"}, {1, SampleRow, SampleName}}},
    {'H', 26, 10, &SettingsRecord::LocationColor,
     {{35, TitleRow, "Calling From"}, {35, SampleRow, SampleLocation}}},
    {'I', 26, 11, &SettingsRecord::GenderColor, {{65, TitleRow, "Sex"}, {66, SampleRow, "M"}}},
    {'J', 67, 4, &SettingsRecord::LastOnColor, {{71, TitleRow, "Last Call"}, {72, SampleRow, ReleaseDateText}}},
    {'K', 67, 5, &SettingsRecord::Footer1Color, {}},
    {'L', 67, 6, &SettingsRecord::Footer2Color, {}},
    {'M', 67, 7, &SettingsRecord::TotalUsersColor, {}},
};

void RedrawAfterColor(uint8_t item, const SettingsRecord& settings) {
  const ColorPlace* place = nullptr;
  for (const ColorPlace& candidate : ColorPlaces) {
    if (candidate.Item == item) place = &candidate;
  }
  if (place == nullptr) return;
  MoveCursor(place->Column, place->Row);
  WriteShownColor(settings.*(place->Field));

  for (const PreviewPiece& piece : place->Pieces) {
    if (piece.Text == nullptr) continue;
    MoveCursor(piece.Column, piece.Row);
    WriteInColor(settings.*(place->Field), piece.Text, false);
  }
  switch (item) {
    case 'F':
      MoveCursor(26, 7);
      WriteSeparatorValue(settings);
      MoveCursor(1, FirstSeparatorRow);
      WriteSeparatorRow(settings, false);
      MoveCursor(1, SecondSeparatorRow);
      WriteSeparatorRow(settings, false);
      break;
    case 'K':
    case 'M':
      MoveCursor(1, TotalRow);
      WriteTotalRow(settings);
      break;
    case 'L':
      MoveCursor(1, CreditRow);
      WriteCreditRow(settings);
      break;
  }

  MoveCursor(1, 15);
  ClearToEndOfLine();
  MoveCursor(1, 16);
  ClearToEndOfLine();
}
