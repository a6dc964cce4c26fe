// The generator's run: settings, board configuration, banner, the walk through
// USERS.DAT with its progress number, and the list file replaced when complete.
#include <cstring>

#include "console.h"
#include "generator.h"

GeneratorState Generator;

const ConsoleOptions GeneratorConsole = {
    .RawKeys = false,
    .AlternateScreen = false,
    .LeastColumns = 0,
    .LeastRows = 0,
    .NoticeTitle = nullptr,
    .InterruptCode = 255,
    .SignalCodeBase = 128,
};

namespace {

// The two early failures: an empty line, the error title and what failed.
int ReportAccessError(const char* what, int code) {
  NewLine();
  PutText("MUSTERLY v");
  PutText(VersionText);
  PutText(" - Error");
  NewLine();
  PutText("Error accessing ");
  PutText(what);
  NewLine();
  return code;
}

void ShowBanner() {
  SetForeground(9);
  ClearScreen();
  PutText("MUSTERLY v");
  PutText(VersionText);
  PutText(" / Released ");
  PutText(ReleaseDateText);
  NewLine();
  PutText("User List Creator for Telegard 3.0");
  NewLine();
  PutText(CreditText);
  NewLine();
  PutText("Working on record #");
  NewLine();
  SetForeground(15);
}

// Shows the next record index at column 20 of row 4 (just behind "Working on
// record #"). The index counts up from 0 and each number covers the one
// before it, so the decimal text is counted up in place and only the digits
// that changed are written: the screen is the same as writing it whole.
void ShowNextProgress() {
  ProgressText& progress = Generator.Progress;
  size_t first = 0;
  if (progress.Length == 0) {
    progress.Digits[0] = '0';
    progress.Length = 1;
  } else {
    size_t i = progress.Length;
    while (i > 0 && progress.Digits[i - 1] == '9') progress.Digits[--i] = '0';
    if (i == 0) {
      std::memmove(progress.Digits + 1, progress.Digits, progress.Length);
      progress.Digits[0] = '1';
      ++progress.Length;
    } else {
      ++progress.Digits[i - 1];
      first = i - 1;
    }
  }
  MoveCursor(20 + static_cast<int>(first), 4);
  PutText(progress.Digits + first, progress.Length - first);
}

// Creates the list file, which may never be one of the run's inputs.
void BeginList() {
  const SettingsRecord& settings = Generator.Settings;
  FileIdentity inputs[3];
  size_t inputCount = 0;
  char name[JoinedNameCapacity];
  size_t length = std::strlen(SettingsFileName);
  if (IdentifyFile(SettingsFileName, length, inputs[inputCount])) ++inputCount;
  length = ConfigFileDosName(settings, name);
  if (IdentifyFile(name, length, inputs[inputCount])) ++inputCount;
  length = UsersFileDosName(Generator.BbsConfig, name);
  if (IdentifyFile(name, length, inputs[inputCount])) ++inputCount;
  length = JoinDosName(BbsText(Generator.BbsConfig, BbsConfigOffsets::ListPath),
                       TextView{settings.OutputFile.Chars, TextLength(settings.OutputFile)}, name);
  CheckIo(BeginReplace(name, length, Generator.List, inputs, inputCount), PlaceListCreate);
}

}  // namespace

int RunGenerator() {
  GeneratorState& run = Generator;
  // A run that ended early in this process (tests) may have left the user file open.
  CloseUsers();

  if (!LoadSettings(SettingsFileName, run.Settings)) {
    return ReportAccessError("MUSTERLY.CFG", 1);
  }
  if (!LoadBbsConfig(run.Settings, run.BbsConfig)) {
    return ReportAccessError("CONFIG.TG", 2);
  }

  run.Index = 0;
  run.Total = 0;
  run.Progress.Length = 0;
  run.ColorCodes = IsYes(run.Settings.UseColorCodes);

  ShowBanner();

  BeginList();
  WriteHead(run.List, run.Settings, run.ColorCodes, run.BbsConfig);

  OpenUsers(run.BbsConfig);
  while (!UsersAtEnd()) {
    ShowNextProgress();
    const UserRecord& user = ReadUser(run.Index);
    ++run.Index;
    if (IsExcludedUser(user)) continue;
    ++run.Total;
    WriteUserLine(run.List, run.Settings, run.ColorCodes, user);
  }
  CloseUsers();
  WriteTail(run.List, run.Settings, run.ColorCodes, run.Total);
  CheckIo(CommitReplace(run.List), PlaceListClose);

  SetForeground(7);
  NewLine();
  return 0;
}
