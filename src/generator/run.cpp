// The generator's run: settings, board configuration, banner, the walk through
// USERS.DAT with its progress number, and the list file replaced when complete.
#include "console.h"
#include "generator.h"

constinit GeneratorState Generator{};

const ConsoleOptions GeneratorConsole = {
    .RawKeys = false,
    .AlternateScreen = false,
    .LeastColumns = 0,
    .LeastRows = 0,
    .NoticeTitle = nullptr,
};

namespace {

// The two early failures: an empty line, the error title and what failed
// (and, at the end, where it was looked for).
int ReportAccessError(const char* what, int code) {
  ExplainFailure();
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

// The hint for a missing MUSTERLY.CFG, which names the folder. Out of line:
// its path buffer stays off the stack of every run that finds the file.
[[gnu::cold, gnu::noinline]] void HintCreateSettings() {
  char folder[HostPathCapacity];
  CurrentFolder(folder);
  HintFailure("run musterly-config in %s to create it", folder);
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

// Shows a record index at column 20 of row 4 (just behind "Working on
// record #"). The index counts up from 0 and each number covers the one
// before it, so the cells show the same whether every index was shown or
// only the latest. The run shows it only at the moments the screen can be
// looked at next: before each batch of records is read (a read failure is
// reported behind it, and grid writes are where the terminal is brought up to
// date and an interrupt is noticed), before the list's buffer is written out
// (a write failure likewise) and after the last record.
void ShowProgress(int32_t index) {
  char digits[12];
  size_t length = FormatDecimal(index, digits);
  MoveCursor(20, 4);
  PutText(digits, length);
}

// Lists the users of a batch of records: their lines are put together
// straight in the list file's buffer, which is written out when it has less
// room left than a line needs, with the current record's index on the screen
// first.
void ListUsers(const UserRecord* users, size_t count) {
  GeneratorState& run = Generator;
  // Room for nothing never writes out, so it cannot fail.
  uint8_t* start;
  EndIfFailed(ReserveReplace(run.List, 0, start), PlaceListWrite);
  uint8_t* out = start;
  uint8_t* const end = ReplaceRoomEnd(run.List);
  for (size_t i = 0; i < count; ++i, ++run.Index) {
    const UserRecord& user = users[i];
    if (IsExcludedUser(user)) continue;
    ++run.Total;
    if (static_cast<size_t>(end - out) < UserLineRoom) {
      ConfirmReplace(run.List, static_cast<size_t>(out - start));
      ShowProgress(run.Index);
      EndIfFailed(ReserveReplace(run.List, UserLineRoom, start), PlaceListWrite);
      out = start;
    }
    out = WriteUserLine(out, run.LineCodes, user);
  }
  ConfirmReplace(run.List, static_cast<size_t>(out - start));
}

// Creates the list file, which may never be one of the run's inputs. The
// user file, when it is open already, is known by the file opened; else by
// its name, since one that is there but cannot be read is an input still.
void BeginList(bool usersOpen) {
  GeneratorState& run = Generator;
  char name[JoinedNameCapacity];
  size_t length = 0;
  if (usersOpen) {
    run.Inputs[run.InputCount++] = run.Users.File.Identity;
  } else {
    length = UsersFileDosName(run.BbsConfig, name);
    // A user file that is not there cannot be replaced (its open reports it);
    // one that cannot be identified ends the run before anything is replaced.
    bool found = false;
    const IoResult users = IdentifyFile(name, length, run.Inputs[run.InputCount], found);
    if (found) ++run.InputCount;
    if (Failed(users) && users != DosFileNotFound && users != DosPathNotFound) EndIfFailed(users, PlaceUsersOpen);
    ClearFailure();
  }
  length = ListFileDosName(run.BbsConfig, run.Settings, name);
  EndIfFailed(BeginReplace(name, length, run.List, run.Inputs, run.InputCount), PlaceListCreate);
}

}  // namespace

int RunGenerator() {
  GeneratorState& run = Generator;
  // A run that ended early in this process (tests) may have left the user file open.
  CloseUsers();

  ClearFailure();

  run.InputCount = 0;
  const IoResult settings = LoadSettings(SettingsFileName, run.Settings, &run.Inputs[run.InputCount++]);
  if (settings.Place == PlaceSettingsOpen) {
    if (settings == DosFileNotFound) HintCreateSettings();
    return ReportAccessError(SettingsFileName, NoSettingsExitCode);
  }
  EndIfFailed(settings);
  const IoResult config = LoadBbsConfig(run.Settings, run.BbsConfig, &run.Inputs[run.InputCount++]);
  if (config.Place == PlaceConfigOpen) {
    if (config == DosFileNotFound) {
      HintFailure("%s", ConfigFolderHint);
    }
    return ReportAccessError("CONFIG.TG", NoBbsConfigExitCode);
  }
  EndIfFailed(config);

  run.Index = 0;
  run.Total = 0;
  run.ColorCodes = IsYes(run.Settings.UseColorCodes);
  run.LineCodes = MakeUserLineCodes(run.Settings, run.ColorCodes);

  ShowBanner();

  // The user file is opened first, so the list knows it by the file itself;
  // one that cannot be opened is reported where it always was, behind a
  // list that cannot be made (a list named as an input is refused first).
  const bool usersOpen = TryOpenUsers(run.BbsConfig);
  BeginList(usersOpen);
  WriteHead(run.List, run.Settings, run.ColorCodes, run.BbsConfig);
  if (!usersOpen) OpenUsers(run.BbsConfig);

  while (!UsersAtEnd()) {
    ShowProgress(run.Index);
    size_t count;
    const UserRecord* users = ReadUser(run.Index, count);
    ListUsers(users, count);
  }
  if (run.Index > 0) ShowProgress(run.Index - 1);
  CloseUsers();
  WriteTail(run.List, run.Settings, run.ColorCodes, run.Total);
  EndIfFailed(CommitReplace(run.List), PlaceListClose);

  SetForeground(DefaultForeground);
  NewLine();
  return 0;
}
