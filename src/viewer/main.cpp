// musterly-view: the user list as callers see it, on the terminal or written
// to standard output as ANSI text or an HTML page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commandline.h"
#include "console.h"
#include "host.h"
#include "settings.h"
#include "viewer.h"

namespace {

enum ViewMode { ViewOnTerminal, ViewAnsi, ViewHtml };

const char Usage[] =
    "Usage: musterly-view [FILE]\n"
    "       musterly-view --ansi [--cp437] [FILE]\n"
    "       musterly-view --html [FILE]\n"
    "Shows the user list musterly writes as callers see it: pipe colour codes,\n"
    "CP437 glyphs, lines wrapping at column 80. Without FILE: the list musterly\n"
    "in this folder would write (MUSTERLY.CFG, then CONFIG.TG's list path and\n"
    "the output file name).\n"
    "\n"
    "  (no option)    page through the list on an 80x25 terminal: Space, PgDn or\n"
    "                 Enter a page on, b or PgUp back, Up and Down a line, Home,\n"
    "                 End; q or Escape leave (Ctrl-C leaves with exit code 255)\n"
    "  --ansi         write the list to standard output as ANSI colour text (UTF-8)\n"
    "  --cp437        with --ansi: keep the CP437 bytes, CR LF (an .ANS file)\n"
    "  --html         write the list to standard output as one HTML page\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit codes: 0 shown or written; 1 no terminal; 2 the list cannot be read,\n"
    "standard output cannot be written, or a wrong argument.\n";

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "musterly-view: %s\n", message);
  std::exit(2);
}

const ProgramText Program = {"musterly-view", Usage};

// One export: the form asked for, the page title found on the way.
struct ExportWork {
  ExportForm Form;
  uint8_t Title[256];
};

// Writes the whole list; reads the mapping, so it runs guarded.
void ExportTheList(void* context) {
  ExportWork& work = *static_cast<ExportWork*>(context);
  ViewerState& viewer = Viewer;
  const size_t titleLength = ChooseTitle(viewer.Source, viewer.List.Bytes, viewer.List.Size, work.Title);
  ExportList(viewer.Layout, work.Form, work.Title, titleLength, viewer.Out);
}

[[noreturn]] void FailArgument(const char* what, const char* argument) {
  char shown[80];
  QuoteArgument(argument, shown, sizeof shown);
  char message[256];
  std::snprintf(message, sizeof message, "%s '%s' (see '%s --help')", what, shown, Program.Name);
  Fail(message);
}

}  // namespace

int main(int argc, char** argv) {
  ViewerState& viewer = Viewer;
  ViewMode mode = ViewOnTerminal;
  bool cp437 = false;
  const char* file = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const ArgumentKind kind = options ? ClassifyArgument(arg) : ArgumentKind::Operand;
    if (kind == ArgumentKind::Help || kind == ArgumentKind::Version) return AnswerArgument(Program, kind, arg);
    if (kind == ArgumentKind::Unknown) {
      if (std::strcmp(arg, "--") == 0) {
        options = false;
      } else if (std::strcmp(arg, "--ansi") == 0 || std::strcmp(arg, "--html") == 0) {
        const ViewMode asked = arg[2] == 'a' ? ViewAnsi : ViewHtml;
        if (mode != ViewOnTerminal && mode != asked) FailArgument("conflicting option", arg);
        mode = asked;
      } else if (std::strcmp(arg, "--cp437") == 0) {
        cp437 = true;
      } else {
        std::exit(AnswerArgument(Program, kind, arg));
      }
    } else if (file == nullptr) {
      file = arg;
    } else {
      FailArgument("only one FILE is taken; also given", arg);
    }
  }
  if (cp437 && mode != ViewAnsi) Fail("--cp437 goes with --ansi (try musterly-view --help)");

  char message[1024] = "";
  ListSource& source = viewer.Source;
  if (file != nullptr) {
    if (std::strlen(file) >= sizeof source.Path) FailArgument("FILE name too long", file);
    std::snprintf(source.Path, sizeof source.Path, "%s", file);
    const char* slash = std::strrchr(file, '/');
    std::snprintf(source.Shown, sizeof source.Shown, "%s", slash != nullptr && slash[1] != 0 ? slash + 1 : file);
    source.BoardNameLength = 0;
  } else if (!FindListFile(source, message)) {
    Fail(message);
  }
  if (!MapListFile(source, viewer.List, message)) Fail(message);
  StartLayout(viewer.Layout, viewer.List.Bytes, viewer.List.Size);

  if (mode == ViewOnTerminal) {
    if (!OpenConsole(ViewerConsole)) {
      std::fputs("musterly-view: needs a terminal (standard input and output must be a terminal, TERM set "
                 "and not dumb); --ansi or --html write to standard output\n",
                 stderr);
      return 1;
    }
    EndProgram(RunPager());
  }
  static ExportWork work;
  work.Form = mode == ViewHtml ? ExportHtml : cp437 ? ExportAnsiCp437 : ExportAnsiUtf8;
  // A list that changed while it was written out ends with its line, never
  // with exit code 0 under a page that shows only part of it.
  if (!ReadMapping(viewer.List, ExportTheList, &work)) {
    DescribeReadFault(source, viewer.List, message);
    Fail(message);
  }
  if (!ListUnchanged(source, viewer.List, message)) Fail(message);
  if (!FlushOutputStream(viewer.Out)) {
    std::snprintf(message, sizeof message, "cannot write to standard output: %s", std::strerror(viewer.Out.Error));
    Fail(message);
  }
  return 0;
}
