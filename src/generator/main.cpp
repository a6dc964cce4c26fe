// musterly: writes the board's user list file; no arguments, no key input.
#include "console.h"
#include "generator.h"

int main() {
  OpenConsole(ConsoleForGenerator);
  int code = RunGenerator();
  EndProgram(code);
}
