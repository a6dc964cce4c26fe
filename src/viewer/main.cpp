// musterly-view: the user list as callers see it, on the terminal or written
// to standard output as ANSI text or an HTML page.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commandline.h"
#include "console.h"
#include "host.h"
#include "viewer.h"
#include "viewerplatform.h"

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
    "  --cp437        with --ansi: keep the CP437 bytes, CR LF (an .ANS file;\n"
    "                 into a file only, never onto a terminal)\n"
    "  --html         write the list to standard output as one HTML page\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit codes: 0 shown or written; 1 no terminal; 2 the list cannot be read\n"
    "or is too large, standard output cannot be written, or a wrong argument;\n"
    "141 the reader of standard output left early.\n";

// Ends with exit code 2 and the line (its line end included) on standard error.
[[noreturn]] void FailWith(const char* line) {
  std::fputs(line, stderr);
  std::exit(2);
}

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "musterly-view: %s\n", message);
  std::exit(2);
}

// Standard output took not all of the list. A reader that went away (the
// pipe's other end closed: less or head left early) ends the run as such a
// write always has, with no line; any other failure is the exit-2 line.
[[noreturn]] void FailOutput(HostError error) {
  if (IsKind(error, HostErrorKind::ReaderGone)) std::exit(ReaderGoneExitCode());
  (void)RecordFailure(DosErrorOf(error, false), "", 0, ".", "writing: %s", ReasonOf(error));
  if (IsKind(error, HostErrorKind::NotOpen)) HintFailure("run it with standard output open: into a file (> FILE) or a pipe");
  static FailureText line;
  std::snprintf(line, sizeof line, "musterly-view: standard output: %s; %s\n", LastFailure.Reason, LastFailure.Hint);
  FailWith(line);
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
  TakeStandardStreamsAsBytes();
  // A standard error that cannot take the line (a closed pipe, a log at the
  // file size limit) never changes the exit code.
  TakeWriteSignalsAsFailures();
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
  // Bytes 0x80 to 0xFF are commands to some terminals (0x9B starts a control
  // sequence on an 8-bit one): the CP437 form goes into a file, never onto one.
  if (cp437 && IsTerminalOutput(viewer.Out.Handle)) {
    Fail("--cp437 writes code page 437 bytes, which a terminal would act on; redirect it into a file "
         "(> LIST.ANS), or leave --cp437 out to see the list here");
  }

  static FailureText line;
  ListSource& source = viewer.Source;
  if (file != nullptr) {
    if (!NameListFile(source, file)) FailArgument("FILE name too long", file);
  } else if (!FindListFile(source, line)) {
    FailWith(line);
  }
  if (!MapListFile(source, viewer.List, line)) FailWith(line);
  StartLayout(viewer.Layout, viewer.List.Bytes, viewer.List.Size);

  if (mode == ViewOnTerminal) {
    if (!OpenConsole(ViewerConsole)) {
      std::fprintf(stderr, "musterly-view: needs a terminal (%s); --ansi or --html write to standard output\n",
                   ConsoleRequirement);
      return 1;
    }
    EndProgram(RunPager());
  }
  static ExportWork work;
  work.Form = mode == ViewHtml ? ExportHtml : cp437 ? ExportAnsiCp437 : ExportAnsiUtf8;
  // A list that changed while it was written out ends with its line, never
  // with exit code 0 under a page that shows only part of it.
  if (!ReadMapping(viewer.List, ExportTheList, &work)) {
    DescribeReadFault(source, viewer.List, line);
    FailWith(line);
  }
  if (IsKind(viewer.Out.Error, HostErrorKind::ReaderGone)) FailOutput(viewer.Out.Error);
  if (!ListUnchanged(source, viewer.List, line)) FailWith(line);
  if (!FlushOutputStream(viewer.Out)) FailOutput(viewer.Out.Error);
  return 0;
}
