// Keyboard input: the command letter, a line of text and a colour code, each
// read key by key with GetKey and echoed by the reader itself.
#include <cstring>

#include "console.h"
#include "editor.h"

static constexpr uint8_t KeyBackspace = 8;
static constexpr uint8_t KeyEnter = 13;
static constexpr uint8_t KeyEscape = 27;

// Erases the character left of the cursor on screen.
static void EraseBack() {
  PutByte(8);
  PutByte(' ');
  PutByte(8);
}

uint8_t ReadCommandKey(const char* allowed, size_t allowedLength) {
  uint8_t key;
  for (;;) {
    key = GetKey();
    if (key == 0) {
      // An arrow or function key: its scan code must not pass for a letter.
      GetKey();
      continue;
    }
    key = UpperAscii(key);
    if (std::memchr(allowed, key, allowedLength) != nullptr) break;
  }
  if (key == KeyEnter || key >= 32) PutByte(key);
  NewLine();
  return key;
}

size_t ReadLine(int maxLength, uint8_t* text) {
  if (maxLength > LineLimit) maxLength = LineLimit;
  size_t limit = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
  size_t count = 0;
  uint8_t key;
  do {
    // An extended key's 0 is dropped below 32; its scan code is then typed.
    key = GetKey();
    if (key == KeyBackspace && count > 0) {
      EraseBack();
      --count;
    }
    if (key >= 32 && count < limit) {
      text[count++] = key;
      PutByte(key);
    }
  } while (key != KeyEnter && key != KeyEscape);
  return key == KeyEscape ? 0 : count;
}

// Whether a key may be the next digit of a colour code from 01 to 15.
static bool AcceptsDigit(const uint8_t (&code)[2], size_t count, uint8_t key) {
  if (count == 0) return key == '0' || key == '1';
  if (count == 1 && code[0] == '1') return key >= '0' && key <= '5';
  if (count == 1 && code[0] == '0') return key >= '1' && key <= '9';
  return false;
}

void ReadColorCode(const char* noun, size_t nounLength, uint8_t (&code)[2]) {
  MoveCursor(1, PaletteRow);
  WriteColored("|07[|0101|0202|0303|0404|0505|0606|0707|0808|0909|1010|1111|1212|1313|1414|1515|07]", true);
  MoveCursor(1, InputRow);
  SetForeground(9);
  PutText(EntryPromptLead);
  PutText(noun, nounLength);
  PutText(" color: ");
  SetForeground(15);
  size_t count = 0;
  uint8_t key;
  do {
    key = GetKey();
    if (key == KeyBackspace && count > 0) {
      EraseBack();
      --count;
    } else if (AcceptsDigit(code, count, key)) {
      code[count++] = key;
      PutByte(key);
    }
  } while (count < 2 || key != KeyEnter);
}
