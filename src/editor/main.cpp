// musterly-config: the full-screen settings editor for MUSTERLY.CFG.
#include <cstdio>

#include "console.h"
#include "editor.h"
#include "host.h"

int main() {
  if (!OpenConsole(ConsoleForEditor)) {
    std::fputs("musterly-config: needs a terminal (standard input and output must be a terminal, TERM set and not dumb)\n",
               stderr);
    return 1;
  }
  EndProgram(RunEditor());
}
