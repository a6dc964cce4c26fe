// The pipe-code writer, onto the console or any other target.
#include <cstring>

#include "colored.h"
#include "console.h"

namespace {

// Acts on the two characters after a bar; anything but the 24 codes does nothing.
void ApplyColorCode(const ColorTarget& target, const char* code, size_t length) {
  if (length != 2 || code[0] < '0' || code[0] > '9' || code[1] < '0' || code[1] > '9') return;
  int number = (code[0] - '0') * 10 + (code[1] - '0');
  if (number <= 15) {
    target.SetForeground(target.Context, number);
  } else if (number <= 23) {
    target.SetBackground(target.Context, number - 16);
  }
}

void ConsolePutText(void*, const char* text, size_t length) { PutText(text, length); }
void ConsoleSetForeground(void*, int color) { SetForeground(color); }
void ConsoleSetBackground(void*, int color) { SetBackground(color); }

const ColorTarget ConsoleTarget = {ConsolePutText, ConsoleSetForeground, ConsoleSetBackground, nullptr};

}  // namespace

void WriteColoredTo(const ColorTarget& target, const char* text, size_t length) {
  size_t position = 0;
  while (position < length) {
    const void* found = std::memchr(text + position, '|', length - position);
    if (found == nullptr) break;
    size_t bar = static_cast<size_t>(static_cast<const char*>(found) - text);
    if (bar > position) target.PutText(target.Context, text + position, bar - position);
    // The code is at most two characters and may itself hold a bar.
    size_t codeLength = length - (bar + 1) < 2 ? length - (bar + 1) : 2;
    ApplyColorCode(target, text + bar + 1, codeLength);
    position = bar + 1 + codeLength;
  }
  if (length > position) target.PutText(target.Context, text + position, length - position);
}

void WriteColored(const char* text, size_t length, bool newline) {
  WriteColoredTo(ConsoleTarget, text, length);
  if (newline) NewLine();
}

void WriteColored(const char* text, bool newline) { WriteColored(text, std::strlen(text), newline); }
