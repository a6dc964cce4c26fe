// musterly: writes the board's user list file; no arguments, no key input.
#include "commandline.h"
#include "console.h"
#include "generator.h"
#include "host.h"

namespace {

const ProgramText Program = {
    "musterly",
    "Usage: musterly [OPTION]\n"
    "Writes the board's user list from MUSTERLY.CFG in the current folder and the\n"
    "CONFIG.TG and USERS.DAT it names; takes no arguments for its work.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status 0 when the list was written; see musterly(1) for the others.\n"};

}  // namespace

int main(int argc, char** argv) {
  TakeStandardStreamsAsBytes();
  if (int code = CheckNoArguments(Program, argc, argv); code >= 0) return code;
  // Written after the console's final screen, which closes first.
  WriteFailureAtEnd(Program.Name);
  OpenConsole(GeneratorConsole);
  int code = RunGenerator();
  EndProgram(code);
}
