// Console key events to DOS key bytes. A key's virtual scan code is the PC's
// own scan code, so the extended keys keep the codes they have under DOS;
// only F11 and F12 have DOS codes of their own. A character is taken as the
// key decoder takes a terminal's: the same keys on every system.
#include "cp437.h"
#include "windowsstate.h"

namespace {

// The extended keys: the virtual key code, the PC scan code the event
// carries, and the DOS scan code GetKey gives.
struct ExtendedKey {
  WORD VirtualKey;
  WORD PcScan;
  uint8_t DosScan;
};
constexpr ExtendedKey ExtendedKeys[] = {
    {VK_F1, 0x3B, ScanF1},         {VK_F2, 0x3C, ScanF2},      {VK_F3, 0x3D, ScanF3},
    {VK_F4, 0x3E, ScanF4},         {VK_F5, 0x3F, ScanF5},      {VK_F6, 0x40, ScanF6},
    {VK_F7, 0x41, ScanF7},         {VK_F8, 0x42, ScanF8},      {VK_F9, 0x43, ScanF9},
    {VK_F10, 0x44, ScanF10},       {VK_HOME, 0x47, ScanHome},  {VK_UP, 0x48, ScanUp},
    {VK_PRIOR, 0x49, ScanPageUp},  {VK_LEFT, 0x4B, ScanLeft},  {VK_RIGHT, 0x4D, ScanRight},
    {VK_END, 0x4F, ScanEnd},       {VK_DOWN, 0x50, ScanDown},  {VK_NEXT, 0x51, ScanPageDown},
    {VK_INSERT, 0x52, ScanInsert}, {VK_DELETE, 0x53, ScanDelete}, {VK_F11, 0x57, ScanF11},
    {VK_F12, 0x58, ScanF12},
};

// Keys that have a character of their own, which some consoles (Wine's on a
// terminal, for Escape) give without it.
struct CharacterKey {
  WORD VirtualKey;
  uint8_t Key;
};
constexpr CharacterKey CharacterKeys[] = {{VK_ESCAPE, 27}, {VK_RETURN, 13}, {VK_BACK, 8}, {VK_TAB, 9}};

constexpr DWORD ControlPressed = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

KeyPress Nothing() { return {0, {0, 0, 0}, false}; }
KeyPress Plain(uint8_t key) { return {1, {key, 0, 0}, false}; }

// A character as the key decoder takes a terminal's: a line feed is Enter,
// DEL is Backspace, the controls as they are; beyond ASCII its code page 437
// byte, and nothing for a character the code page lacks or for the pictures
// of the control bytes.
KeyPress FromCharacter(wchar_t character) {
  const uint32_t code = static_cast<uint32_t>(character);
  if (code == 10) return Plain(13);
  if (code == 127) return Plain(8);
  if (code < 0x80) return Plain(static_cast<uint8_t>(code));
  // Half of a character beyond the basic plane: none is in code page 437.
  if (code >= 0xD800 && code <= 0xDFFF) return Nothing();
  const int byte = Cp437FromCodePoint(code);
  if (byte < 32 || byte == 127) return Nothing();
  return Plain(static_cast<uint8_t>(byte));
}

}  // namespace

KeyPress DecodeKeyEvent(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return Nothing();
  const wchar_t character = key.uChar.UnicodeChar;
  if (character == 3 && (key.dwControlKeyState & ControlPressed) != 0) return {0, {0, 0, 0}, true};
  if (character != 0) return FromCharacter(character);
  for (const CharacterKey& row : CharacterKeys) {
    if (row.VirtualKey == key.wVirtualKeyCode) return Plain(row.Key);
  }
  for (const ExtendedKey& row : ExtendedKeys) {
    const bool byScan = key.wVirtualScanCode != 0 && row.PcScan == key.wVirtualScanCode;
    const bool byKey = key.wVirtualScanCode == 0 && row.VirtualKey == key.wVirtualKeyCode;
    if (byScan || byKey) return {2, {0, row.DosScan, 0}, false};
  }
  return Nothing();
}

KeyPress TerminalKeyEvent(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return Nothing();
  const uint32_t code = static_cast<uint32_t>(key.uChar.UnicodeChar);
  if (code == 3 && (key.dwControlKeyState & ControlPressed) != 0) return {0, {0, 0, 0}, true};
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return Nothing();
  if (code < 0x80) return Plain(static_cast<uint8_t>(code));
  if (code < 0x800) {
    return {2, {static_cast<uint8_t>(0xC0 | code >> 6), static_cast<uint8_t>(0x80 | (code & 0x3F)), 0}, false};
  }
  return {3,
          {static_cast<uint8_t>(0xE0 | code >> 12), static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F)),
           static_cast<uint8_t>(0x80 | (code & 0x3F))},
          false};
}
