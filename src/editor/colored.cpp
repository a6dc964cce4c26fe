// The pipe-code writer onto the console.
#include <cstring>

#include "console.h"
#include "editor.h"

namespace {

// Binds the shared pipe-code writer to the console: adapters with the signatures ColorTarget asks
// for fill one constant target, and both WriteColored overloads end in WriteColoredTo with it.
void ConsolePutText(void*, const char* text, size_t length) { PutText(text, length); }
void ConsoleSetForeground(void*, int color) { SetForeground(color); }
void ConsoleSetBackground(void*, int color) { SetBackground(color); }

// The context can be null because the adapters leave that parameter unnamed and unused.
const ColorTarget ConsoleTarget = {ConsolePutText, ConsoleSetForeground, ConsoleSetBackground, nullptr};

}  // namespace

void WriteColored(const char* text, size_t length, bool newline) {
  WriteColoredTo(ConsoleTarget, text, length);
  if (newline) NewLine();
}

void WriteColored(const char* text, bool newline) { WriteColored(text, std::strlen(text), newline); }
