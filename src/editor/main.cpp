// musterly-config: the full-screen settings editor for MUSTERLY.CFG.
#include <cstdio>

#include "commandline.h"
#include "console.h"
#include "editor.h"
#include "host.h"

namespace {

// Starts the editor: settles the arguments first, then opens the console, and only then runs the
// command loop, whose result becomes the argument of EndProgram.
const ProgramText Program = {
    "musterly-config",
    "Usage: musterly-config [OPTION]\n"
    "Edits MUSTERLY.CFG in the current folder on an 80x25 terminal, creating it\n"
    "with the defaults when it is missing; takes no arguments for its work.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The keys are on the screen and in musterly-config(1).\n"};

}  // namespace

int main(int argc, char** argv) {
  TakeStandardStreamsAsBytes();
  // A code of 0 or more ends the program here, before the console is touched; a negative one lets
  // the editor start.
  if (int code = CheckNoArguments(Program, argc, argv); code >= 0) return code;
  // Written after the console's final screen, which closes first.
  WriteFailureAtEnd(Program.Name);
  if (!OpenConsole(EditorConsole)) {
    std::fprintf(stderr, "musterly-config: needs a terminal (%s)\n", ConsoleRequirement);
    return NoTerminalExitCode;
  }
  // RunEditor comes back only after Q has ended its loop, and then with 0.
  EndProgram(RunEditor());
}
