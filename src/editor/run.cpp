// The editor's run: make sure MUSTERLY.CFG exists, draw the screen, and act
// on command letters until Q saves the record back.
#include <cstring>

#include "console.h"
#include "editor.h"
#include "host.h"

constinit EditorState Editor{};

const ConsoleOptions EditorConsole = {
    .RawKeys = true,
    .AlternateScreen = true,
    .LeastColumns = ScreenColumns,
    .LeastRows = ScreenRows,
    .NoticeTitle = "MUSTERLY Config",
    .Program = "musterly-config",
};

void EditColor(uint8_t letter) {
  const MenuItem* item = FindMenuItem(letter);
  if (item == nullptr || item->Kind != ItemKind::Color) return;
  ReadColorCode(item->Noun, std::strlen(item->Noun), Editor.ColorBuffer);
  StoreField(Editor.Settings, *item, Editor.ColorBuffer, sizeof(Editor.ColorBuffer));
  RedrawAfterColor(letter, Editor.Settings);
}

namespace {

void ClearInputRow() {
  MoveCursor(1, InputRow);
  ClearToEndOfLine();
}

// "Enter new " + what the item asks for + ": ", then white for the typing.
void WriteEntryPrompt(const MenuItem& item) {
  TextBuffer prompt;
  ClearText(prompt);
  AppendText(prompt, EntryPromptLead);
  AppendText(prompt, item.Noun);
  AppendText(prompt, ": ");
  MoveCursor(1, InputRow);
  WritePrompt(9, 15, prompt.Data, prompt.Length);
}

void UpperCaseText(uint8_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    text[i] = UpperAscii(text[i]);
  }
}

// A path or name: read as a line, upper-cased, shown in white over its blanked field.
void EnterText(const MenuItem& item) {
  WriteEntryPrompt(item);
  uint8_t* text = Editor.LineBuffer;
  size_t length = ReadLine(static_cast<int>(item.Capacity), text);
  const char* refusal = nullptr;
  if (length > 0) {
    if (item.Kind == ItemKind::Path && text[length - 1] != '\\') text[length++] = '\\';
    UpperCaseText(text, length);
    // The list's name must be one the board can show: never a device's
    // (its last part, as musterly looks at it).
    DosError error = DosOk;
    size_t last = length;
    while (last > 0 && text[last - 1] != '\\' && text[last - 1] != '/') --last;
    const char* name = reinterpret_cast<const char*>(text) + last;
    if (item.Kind == ItemKind::Name) refusal = UnfitFileName(name, length - last, error);
    // A path as long as its field loses the appended backslash here.
    if (refusal == nullptr) StoreField(Editor.Settings, item, text, length);
  }
  ClearInputRow();
  if (refusal != nullptr) {
    SetForeground(12);
    PutText(refusal);
    SetForeground(15);
    Editor.Refused = true;
  }
  MoveCursor(ValueColumn(item), item.Row);
  BlankField(static_cast<int>(item.Capacity));
  WriteItemValue(item, Editor.Settings, true);
}

void EnterCharacter(const MenuItem& item) {
  static_assert(sizeof(Editor.SeparatorBuffer) == 1);
  WriteEntryPrompt(item);
  if (ReadLine(1, Editor.SeparatorBuffer) > 0) FieldByte(Editor.Settings, item) = Editor.SeparatorBuffer[0];
  ClearInputRow();
  MoveCursor(ValueColumn(item), item.Row);
  // Only the menu value: the preview's separator rows keep the old character.
  WriteItemValue(item, Editor.Settings, true);
}

// Flips a Y/N switch (any other byte stays) and shows it at its menu place.
void FlipSwitch(const MenuItem& item) {
  uint8_t& flag = FieldByte(Editor.Settings, item);
  if (flag == 'Y') {
    flag = 'N';
  } else if (flag == 'N') {
    flag = 'Y';
  }
  MoveCursor(ValueColumn(item), item.Row);
  WriteItemValue(item, Editor.Settings, false);
}

void RunCommand(uint8_t letter) {
  const MenuItem* item = FindMenuItem(letter);
  if (item == nullptr) return;
  if (Editor.Refused) ClearInputRow();
  Editor.Refused = false;
  switch (item->Kind) {
    case ItemKind::Path:
    case ItemKind::Name: EnterText(*item); break;
    case ItemKind::Character: EnterCharacter(*item); break;
    case ItemKind::Color: EditColor(letter); break;
    case ItemKind::Switch: FlipSwitch(*item); break;
    case ItemKind::Reset:
      ResetToDefaults(Editor.Settings);
      DrawEditorScreen(Editor.Settings);
      break;
    case ItemKind::Quit: Editor.Quit = true; break;
  }
}

// Creates a missing (or unwritable) settings file with the defaults; an
// existing file is never replaced.
void CreateDefaultSettings() {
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
  const IoResult created = CreateSettings(SettingsFileName, Editor.Settings);
  // A file that is there but was refused for writing (read-only, or on a file
  // system mounted read-only) is never created over: the line says why it
  // was refused, not that it exists.
  if (created == DosAccessDenied && created.Place == PlaceSettingsCreate && Editor.RefusedOpen.Recorded) {
    LastFailure = Editor.RefusedOpen;
  }
  EndIfFailed(created);
}

}  // namespace

int RunEditor() {
  Editor = EditorState{};
  ClearFailure();
  const IoResult loaded = LoadSettings(SettingsFileName, Editor.Settings);
  // Only a file that is not there, or one refused for access (read-only,
  // whose creation then fails with 5), is made anew. Any other failure (a
  // file held by a file server for now, too many open files, a device error)
  // ends the run with its report and leaves the file as it is.
  const bool absentOrRefused = loaded == DosFileNotFound || loaded == DosAccessDenied;
  if (loaded.Place == PlaceSettingsOpen && absentOrRefused) {
    if (loaded == DosAccessDenied) Editor.RefusedOpen = LastFailure;
    CreateDefaultSettings();
  } else {
    if (loaded == DosReadFault) HintFailure("restore it, or move it away and run musterly-config again for the defaults");
    EndIfFailed(loaded);
  }
  char letters[MenuItemCount];
  for (size_t i = 0; i < MenuItemCount; ++i) letters[i] = MenuItems[i].Label[0];
  DrawEditorScreen(Editor.Settings);
  while (!Editor.Quit) {
    MoveCursor(1, CommandRow);
    ClearToEndOfLine();
    const char* prompt = "Command (A-Q): ";
    WritePrompt(9, 15, prompt, std::strlen(prompt));
    Editor.Command = ReadCommandKey(letters, MenuItemCount);
    RunCommand(Editor.Command);
  }
  EndIfFailed(SaveSettings(SettingsFileName, Editor.Settings));
  // Saved: a signal from here on no longer changes the outcome.
  SetOutcomeSettled(true);
  ClearScreen();
  return 0;
}
