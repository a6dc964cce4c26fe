// The editor's run: make sure MUSTERLY.CFG exists, draw the screen, and act
// on command letters until Q saves the record back.
#include <cstring>

#include "console.h"
#include "editor.h"
#include "host.h"

EditorState Editor;

static constexpr const char CommandLetters[] = "ABCDEFGHIJKLMNOPQ";

// The prompt noun and the settings field of each colour item.
struct ColorItem {
  uint8_t Letter;
  const char* Noun;
  ColorCode SettingsRecord::* Field;
};

static constexpr ColorItem ColorItems[] = {
    {'C', "header", &SettingsRecord::HeaderColor},
    {'D', "BBS name", &SettingsRecord::BbsNameColor},
    {'F', "separator", &SettingsRecord::SeparatorColor},
    {'G', "user name", &SettingsRecord::UserNameColor},
    {'H', "user location", &SettingsRecord::LocationColor},
    {'I', "user gender", &SettingsRecord::GenderColor},
    {'J', "user last on", &SettingsRecord::LastOnColor},
    {'K', "footer 1", &SettingsRecord::Footer1Color},
    {'L', "footer 2", &SettingsRecord::Footer2Color},
    {'M', "total users", &SettingsRecord::TotalUsersColor},
};

void EditColor(uint8_t letter) {
  for (const ColorItem& item : ColorItems) {
    if (item.Letter != letter) continue;
    ReadColorCode(item.Noun, std::strlen(item.Noun), Editor.ColorBuffer);
    StoreText(Editor.Settings.*(item.Field), Editor.ColorBuffer, 2);
    RedrawAfterColor(letter, Editor.Settings);
    return;
  }
}

static void ClearInputRow() {
  MoveCursor(1, 15);
  ClearToEndOfLine();
}

static void WritePromptText(const char* text) { WritePrompt(9, 15, text, std::strlen(text)); }

// Shows a settings text in white at its menu place, over a blanked field.
template <size_t Capacity>
static void ShowTextValue(const ShortString<Capacity>& field, int row) {
  MoveCursor(26, row);
  BlankField(static_cast<int>(Capacity));
  WriteWhiteField(field, true);
}

static void UpperCaseText(uint8_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<uint8_t>(text[i] - ('a' - 'A'));
  }
}

static void EditConfigPath() {
  MoveCursor(1, 15);
  WritePromptText("Enter new CONFIG.TG path: ");
  uint8_t* text = Editor.LineBuffer;
  size_t length = ReadLine(40, text);
  if (length > 0) {
    if (text[length - 1] != '\\') text[length++] = '\\';
    UpperCaseText(text, length);
    // A 40-character path loses the appended backslash here.
    StoreText(Editor.Settings.ConfigPath, text, length);
  }
  ClearInputRow();
  ShowTextValue(Editor.Settings.ConfigPath, 3);
}

static void EditOutputFile() {
  MoveCursor(1, 15);
  WritePromptText("Enter new output file: ");
  uint8_t* text = Editor.LineBuffer;
  size_t length = ReadLine(12, text);
  if (length > 0) {
    UpperCaseText(text, length);
    StoreText(Editor.Settings.OutputFile, text, length);
  }
  ClearInputRow();
  ShowTextValue(Editor.Settings.OutputFile, 4);
}

static void EditSeparator() {
  MoveCursor(1, 15);
  WritePromptText("Enter new separator: ");
  if (ReadLine(1, Editor.SeparatorBuffer) > 0) Editor.Settings.SeparatorChar = Editor.SeparatorBuffer[0];
  ClearInputRow();
  MoveCursor(26, 7);
  // Only the menu value: the preview's separator rows keep the old character.
  WriteSeparatorValue(Editor.Settings);
}

// Flips a Y/N switch (any other byte stays) and shows it at its menu place.
static void FlipSwitch(uint8_t& flag, int row) {
  if (flag == 'Y') {
    flag = 'N';
  } else if (flag == 'N') {
    flag = 'Y';
  }
  MoveCursor(67, row);
  WriteWhiteByte(flag, false);
}

static void RunCommand(uint8_t letter) {
  switch (letter) {
    case 'A': EditConfigPath(); break;
    case 'B': EditOutputFile(); break;
    case 'E': EditSeparator(); break;
    case 'N': FlipSwitch(Editor.Settings.ClearScreenMci, 8); break;
    case 'O': FlipSwitch(Editor.Settings.UseColorCodes, 9); break;
    case 'P':
      ResetToDefaults(Editor.Settings);
      DrawEditorScreen(Editor.Settings);
      break;
    case 'Q': Editor.Quit = true; break;
    default: EditColor(letter); break;
  }
}

// Creates a missing (or unwritable) settings file with the defaults.
static void CreateDefaultSettings() {
  NewLine();
  PutText("MUSTERLY Config v");
  PutText(VersionText);
  NewLine();
  PutText(SettingsFileName);
  PutText(" not found. Creating...");
  NewLine();
  Pause(1000);
  // The record is still all zeros from the start, so the new file has
  // zeros behind the default texts.
  ResetToDefaults(Editor.Settings);
  CreateSettings(SettingsFileName, Editor.Settings);
}

int RunEditor() {
  std::memset(&Editor, 0, sizeof(Editor));
  if (!LoadSettings(SettingsFileName, Editor.Settings)) CreateDefaultSettings();
  DrawEditorScreen(Editor.Settings);
  while (!Editor.Quit) {
    MoveCursor(1, 13);
    ClearToEndOfLine();
    WritePromptText("Command (A-Q): ");
    Editor.Command = ReadCommandKey(CommandLetters, sizeof(CommandLetters) - 1);
    RunCommand(Editor.Command);
  }
  SaveSettings(SettingsFileName, Editor.Settings);
  // Saved: a signal from here on no longer changes the outcome.
  SetOutcomeSettled(true);
  ClearScreen();
  return 0;
}
