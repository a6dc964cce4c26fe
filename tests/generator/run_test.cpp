// Whole runs of the generator on small boards in a scratch folder: the list
// file byte for byte, the screen, and every failure with its exit code.
#include <cerrno>
#include <cstdio>

#include "endingsignals.h"
#include "generatortesting.h"
#include "hostfaults.h"

namespace {


TEST(ListFile, WorkedExampleByteForByte) {
  ScratchFolder scratch;
  WriteBoard(BoardSettings(), "Test BBS",
             {{"John Doe", "Paris", 838999800, 'M', 0}, {"Hidden User", "Nowhere", 0, 'F', 0x02}});
  ASSERT_EQ(RunMusterly(), 0);

  const std::string expected = "\r\n"
                               "|09Complete Listing of Users on |15Test BBS\r\n"
                               "\r\n"
                               "|14User Name" + Spaces(25) + "|13Calling From" + Spaces(18) +
                               "|03Sex   |10Last Call\r\n"
                               "|09" + Sep + "\r\n"
                               "|14John Doe" + Spaces(26) + "|13Paris" + Spaces(26) + "|03M" + Spaces(5) +
                               "|1008/02/96\r\n"
                               "|09" + Sep + "\r\n"
                               "|04Total of |121|04 users listed.\r\n"
                               "|07Created by MUSTERLY v" MUSTERLY_VERSION " " + Credit + "\r\n";
  EXPECT_EQ(expected.size(), 469 + Credit.size());
  EXPECT_EQ(ReadFileBytes(ListFile), expected);
}

TEST(ListFile, ColourCodesOffKeepTheUsersOwnCodes) {
  ScratchFolder scratch;
  SettingsRecord settings = BoardSettings();
  settings.UseColorCodes = 'N';
  settings.ClearScreenMci = 'Y';
  const std::string name = "Bartholomew \x81\x82\x84\x94 " + std::string(19, 'z');  // 36 visible
  const std::string location = "Llanfairpwllgwyngyll, Anglesey!";                   // 31 visible
  ASSERT_EQ(name.size(), 36u);
  ASSERT_EQ(location.size(), 31u);
  WriteBoard(settings, "|11Night Owl",
             {{"|14John|07 Doe", "|12Lyon", 0, 'F', 0xFD},
              {name, location, 951782400, 'M', 0x00},
              {"Gone", "Away", 5, 'M', 0x03}});
  ASSERT_EQ(RunMusterly(), 0);

  const std::string expected = "\r\n"
                               "Complete Listing of Users on |11Night Owl\r\n"
                               "\r\n"
                               "User Name" + Spaces(25) + "Calling From" + Spaces(18) + "Sex   Last Call\r\n" +
                               Sep + "\r\n"
                               "|14John|07 Doe" + Spaces(26) + "|12Lyon" + Spaces(27) + "F" + Spaces(5) +
                               "01/01/70\r\n" +
                               name + Spaces(1) + location + "M" + Spaces(5) + "02/29/00\r\n" +
                               Sep + "\r\n"
                               "Total of 2 users listed.\r\n"
                               "Created by MUSTERLY v" MUSTERLY_VERSION " " + Credit + "\r\n";
  EXPECT_EQ(ReadFileBytes(ListFile), expected);
}

TEST(ListFile, ClearScreenLineNeedsBothSwitches) {
  const struct {
    uint8_t UseColorCodes;
    uint8_t ClearScreenMci;
    const char* FirstLine;
    const char* SecondLine;
  } cases[] = {
      {'Y', 'Y', "~SC\r\n", "|09Complete Listing of Users on |15B\r\n"},
      {'Y', 'N', "\r\n", "|09Complete Listing of Users on |15B\r\n"},
      {'Y', 'y', "\r\n", "|09Complete Listing of Users on |15B\r\n"},
      {'N', 'Y', "\r\n", "Complete Listing of Users on B\r\n"},
      {'y', 'Y', "\r\n", "Complete Listing of Users on B\r\n"},
      {0, 'Y', "\r\n", "Complete Listing of Users on B\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("UseColorCodes '") + char(c.UseColorCodes) + "' ClearScreenMci '" +
                 char(c.ClearScreenMci) + "'");
    ScratchFolder scratch;
    SettingsRecord settings = BoardSettings();
    settings.UseColorCodes = c.UseColorCodes;
    settings.ClearScreenMci = c.ClearScreenMci;
    WriteBoard(settings, "B", {});
    ASSERT_EQ(RunMusterly(), 0);
    std::string list = ReadFileBytes(ListFile);
    std::string head = std::string(c.FirstLine) + c.SecondLine;
    EXPECT_EQ(list.substr(0, head.size()), head);
  }
}

TEST(ListFile, OddColourFieldsAndSeparatorAreWrittenAsHeld) {
  ScratchFolder scratch;
  SettingsRecord settings = BoardSettings();
  StoreText(settings.HeaderColor, "5");       // one digit: '|5' runs into the text
  settings.BbsNameColor.Length = 9;           // beyond the capacity: read as its 2 characters
  StoreText(settings.SeparatorColor, "");     // empty: a lone bar
  settings.SeparatorChar = '|';
  WriteBoard(settings, "Odd", {});
  ASSERT_EQ(RunMusterly(), 0);

  const std::string bars = "|" + std::string(79, '|') + "\r\n";
  const std::string expected = "\r\n"
                               "|5Complete Listing of Users on |15Odd\r\n"
                               "\r\n"
                               "|14User Name" + Spaces(25) + "|13Calling From" + Spaces(18) +
                               "|03Sex   |10Last Call\r\n" +
                               bars + bars +
                               "|04Total of |120|04 users listed.\r\n"
                               "|07Created by MUSTERLY v" MUSTERLY_VERSION " " + Credit + "\r\n";
  EXPECT_EQ(ReadFileBytes(ListFile), expected);
}

TEST(ListFile, LongNamesArePaddedByVisibleLength) {
  ScratchFolder scratch;
  SettingsRecord settings = BoardSettings();
  settings.UseColorCodes = 'N';
  const struct {
    std::string Name;
    std::string Location;
    size_t NameSpaces;
    size_t LocationSpaces;
  } cases[] = {
      {std::string(32, 'a'), std::string(30, 'l'), 2, 1},
      {std::string(33, 'b'), std::string(31, 'm'), 2, 0},
      {std::string(35, 'c'), std::string(40, 'n'), 2, 0},
      {std::string(36, 'd'), "|09" + std::string(29, 'o'), 1, 2},
      {std::string(37, 'e'), "", 0, 31},
      {"|14|15" + std::string(32, 'f'), "x", 2, 30},
      {"abcdefg|14hij", "Bar|", 24, 28},                       // a code across a word; a bar at the end
      {"x||12y", "`07Grave`1", 31, 26},                        // a bar inside a code; graves
      {std::string(20, 'h') + "|09" + std::string(17, 'i'), "|1", 0, 31},  // 37 visible; a cut code
      {"|", "ab|c", 34, 29},
      {std::string(100, 'g'), std::string(100, 'p'), 0, 0},
  };
  std::vector<TestUser> users;
  for (const auto& c : cases) users.push_back({c.Name, c.Location, 0, 'M', 0});
  WriteBoard(settings, "B", users);
  ASSERT_EQ(RunMusterly(), 0);

  std::string list = ReadFileBytes(ListFile);
  size_t at = 0;
  for (int line = 0; line < 5; ++line) at = list.find("\r\n", at) + 2;
  for (const auto& c : cases) {
    SCOPED_TRACE("name " + std::to_string(c.Name.size()) + ", location " + std::to_string(c.Location.size()));
    std::string expected =
        c.Name + Spaces(c.NameSpaces) + c.Location + Spaces(c.LocationSpaces) + "M     01/01/70\r\n";
    EXPECT_EQ(list.substr(at, expected.size()), expected);
    at += expected.size();
  }
}

TEST(ListFile, EmptyUserFileGivesHeadingAndTotalZero) {
  ScratchFolder scratch;
  WriteBoard(BoardSettings(), "Empty", {});
  ASSERT_EQ(RunMusterly(), 0);
  std::string list = ReadFileBytes(ListFile);
  const std::string tail = "|09" + Sep + "\r\n|09" + Sep + "\r\n|04Total of |120|04 users listed.\r\n"
                           "|07Created by MUSTERLY v" MUSTERLY_VERSION " " + Credit + "\r\n";
  ASSERT_GE(list.size(), tail.size());
  EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
  EXPECT_EQ(ScreenRow(4), "Working on record #");
}

TEST(ListFile, NamesLongerThan79CharactersAreCut) {
  ScratchFolder scratch;
  // DataPath + "users.dat" and ListPath + "MUSTERLY.MSG" both run past 79
  // characters: the files opened are "...\user" and "...\MUS".
  const std::string dataFolder(70, 'd');
  const std::string listFolder(71, 't');
  const std::string dataPath = "BBS\\" + dataFolder + "\\";
  const std::string listPath = "BBS\\" + listFolder + "\\";
  ASSERT_EQ(dataPath.size(), 75u);
  ASSERT_EQ(listPath.size(), 76u);
  WriteSettings(BoardSettings());
  WriteFileBytes("bbs/CONFIG.TG", ConfigBytes(dataPath, listPath, "Cut"));
  WriteFileBytes("bbs/" + dataFolder + "/USER", UsersBytes({{"Ann", "Oslo", 0, 'F', 0}}));
  std::filesystem::create_directories("bbs/" + listFolder);
  ASSERT_EQ(RunMusterly(), 0);
  EXPECT_EQ(FilesIn("bbs/" + listFolder), std::set<std::string>{"MUS"});
  EXPECT_NE(ReadFileBytes("bbs/" + listFolder + "/MUS").find("|14Ann" + Spaces(31)), std::string::npos);
}

TEST(Screen, BannerProgressAndColours) {
  ScratchFolder scratch;
  WriteBoard(BoardSettings(), "Test BBS",
             {{"Ann", "Oslo", 0, 'F', 0}, {"Bob", "Rome", 0, 'M', 0x02}, {"Cid", "Bonn", 0, 'M', 0}});
  ASSERT_EQ(RunMusterly(), 0);

  EXPECT_EQ(ScreenRow(1), "MUSTERLY v" MUSTERLY_VERSION " / Released 08/02/96");
  EXPECT_EQ(ScreenRow(2), "User List Creator for Telegard 3.0");
  EXPECT_EQ(ScreenRow(3), Credit);
  EXPECT_EQ(ScreenRow(4), "Working on record #2");  // records 0, 1, 2: the last shown is 2
  EXPECT_EQ(ScreenRow(5), "");
  EXPECT_EQ(ForegroundAt(1, 1), 9);
  EXPECT_EQ(ForegroundAt(19, 4), 9);
  EXPECT_EQ(ForegroundAt(20, 4), 15);
  EXPECT_EQ(ScreenGrid().Foreground, 7);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 5);

  std::string list = ReadFileBytes(ListFile);
  EXPECT_NE(list.find("|14Ann"), std::string::npos);
  EXPECT_EQ(list.find("|14Bob"), std::string::npos);
  EXPECT_NE(list.find("|14Cid"), std::string::npos);
  EXPECT_NE(list.find("|04Total of |122|04 users listed.\r\n"), std::string::npos);
}

TEST(Screen, ProgressNumbersGrowOverEachOther) {
  ScratchFolder scratch;
  // 0..100: the numbers gain a digit twice; the last one shown is 100.
  std::vector<TestUser> users(101, TestUser{"U", "L", 0, 'M', 0x02});
  WriteBoard(BoardSettings(), "B", users);
  ASSERT_EQ(RunMusterly(), 0);
  EXPECT_EQ(ScreenRow(4), "Working on record #100");
  EXPECT_EQ(ForegroundAt(22, 4), 15);
  EXPECT_NE(ReadFileBytes(ListFile).find("|04Total of |120|04 users listed.\r\n"), std::string::npos);
}


TEST(Screen, FinalScreenAndTranscriptAtEverySize) {
  // Around the steps of the run: the records a read buffer holds whole
  // (188), the number gaining digits, and a large board.
  for (int users : {0, 1, 188, 189, 255, 256, 257, 100000}) {
    SCOPED_TRACE(std::to_string(users) + " users");
    ScratchFolder scratch;
    std::vector<TestUser> board;
    int listed = 0;
    for (int k = 0; k < users; ++k) {
      const bool excluded = k % 7 == 3;
      listed += excluded ? 0 : 1;
      board.push_back({"|14User " + std::to_string(k), "Town", 838999800, 'F', excluded ? uint8_t(0x02) : uint8_t(0)});
    }
    WriteBoard(BoardSettings(), "B", board);
    const std::string working = "Working on record #" + (users == 0 ? "" : std::to_string(users - 1));

    ASSERT_EQ(RunMusterly(), 0);
    EXPECT_EQ(ScreenRow(1), "MUSTERLY v" MUSTERLY_VERSION " / Released 08/02/96");
    EXPECT_EQ(ScreenRow(2), "User List Creator for Telegard 3.0");
    EXPECT_EQ(ScreenRow(3), Credit);
    EXPECT_EQ(ScreenRow(4), working);
    for (int row = 5; row <= ScreenRows; ++row) EXPECT_EQ(ScreenRow(row), "") << "row " << row;
    for (int column = 20; column <= static_cast<int>(working.size()); ++column) {
      EXPECT_EQ(ForegroundAt(column, 4), 15) << "column " << column;
    }
    // The last line end follows the number, or the banner's own when there is none.
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), users == 0 ? 6 : 5);
    const std::string list = ReadFileBytes(ListFile);
    EXPECT_NE(list.find("|04Total of |12" + std::to_string(listed) + "|04 users listed.\r\n"), std::string::npos);

    int code;
    const std::string transcript = RunMusterlyTranscript(code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(transcript, "MUSTERLY v" MUSTERLY_VERSION " / Released 08/02/96\nUser List Creator for Telegard 3.0\n" + Credit + "\n" +
                              working + "\n");
    EXPECT_EQ(ReadFileBytes(ListFile), list);
  }
}


TEST(Failures, ExitCodesScreenAndTheOldListStaysIntact) {
  const FailureCase cases[] = {
      {"no settings file", [] { std::filesystem::remove("MUSTERLY.CFG"); }, 1,
       {{1, ""}, {2, "MUSTERLY v" MUSTERLY_VERSION " - Error"}, {3, "Error accessing MUSTERLY.CFG"}, {4, ""}}},
      {"no CONFIG.TG", [] { std::filesystem::remove("bbs/CONFIG.TG"); }, 2,
       {{1, ""}, {2, "MUSTERLY v" MUSTERLY_VERSION " - Error"}, {3, "Error accessing CONFIG.TG"}, {4, ""}}},
      {"short settings file", [] { std::filesystem::resize_file("MUSTERLY.CFG", 86); }, 100,
       {{1, "Runtime error 100 at 0001:0001."}, {2, ""}}},
      {"short CONFIG.TG", [] { std::filesystem::resize_file("bbs/CONFIG.TG", 7075); }, 100,
       {{1, "Runtime error 100 at 0002:0001."}, {2, ""}}},
      {"list folder missing",
       [] { WriteFileBytes("bbs/CONFIG.TG", ConfigBytes("BBS\\DATA\\", "BBS\\NOWHERE\\", "B")); }, 3,
       {{4, "Working on record #"}, {5, "Runtime error 003 at 0004:0001."}}},
      {"USERS.DAT missing", [] { std::filesystem::remove("bbs/data/USERS.DAT"); }, 2,
       {{4, "Working on record #"}, {5, "Runtime error 002 at 0003:0001."}}},
      {"USERS.DAT cut short", [] { std::filesystem::resize_file("bbs/data/USERS.DAT", 694 + 100); }, 100,
       {{4, "Working on record #1Runtime error 100 at 0003:0002."}, {5, ""}}},
  };
  ExpectFailuresKeepTheOldList(cases);
}


TEST(Failures, EarlyErrorsUseTheColoursOnScreenAndDoNotClear) {
  ScratchFolder scratch;
  OpenMemoryConsole();
  SetForeground(12);
  PutText("kept");
  try {
    EndProgram(RunGenerator());
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.Code, 1);
  }
  EXPECT_EQ(ScreenRow(1), "kept");
  EXPECT_EQ(ScreenRow(2), "MUSTERLY v" MUSTERLY_VERSION " - Error");
  EXPECT_EQ(ForegroundAt(1, 2), 12);
  EXPECT_EQ(ScreenRow(3), "Error accessing MUSTERLY.CFG");
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST(Failures, ListIsReplacedOnlyWhenComplete) {
  ScratchFolder scratch;
  WriteWholeBoard();
  WriteFileBytes(ListFile, "the old list\r\n");
  ASSERT_EQ(RunMusterly(), 0);
  EXPECT_EQ(FilesIn("bbs/text"), std::set<std::string>{"MUSTERLY.MSG"});
  EXPECT_NE(ReadFileBytes(ListFile).find("|14Bob"), std::string::npos);
}

// Runs the program as main does, on the plain console with its signal
// handling: returns the exit code, and the transcript in transcript.
int RunMusterlyWithSignals(std::string& transcript) {
  ResetEndingSignals();
  int code = -1;
  {
    StdoutToFile out("transcript.txt");
    OpenConsole(GeneratorConsole);
    try {
      EndProgram(RunGenerator());
    } catch (const ProgramEnded& ended) {
      code = ended.Code;
    }
  }
  transcript = ReadFileBytes("transcript.txt");
  return code;
}

// Every call of the list's life failing, and every signal arriving, at its
// worst moment: the old list stays byte for byte unless the run reports
// success, and no temporary file is ever left.
TEST(Failures, EachCallOfTheListsLifeFailingOrInterrupted) {
  struct FaultCase {
    std::string Name;
    HostCall Call;
    int Error;
    int Signal;
    int Code;
    std::string Report;  // "" for none
    bool ForeignOwner = false;  // the old list belongs to someone else (root only)
    bool Replaced = false;      // the new list is in place though the run failed
    bool DeadKept = false;      // the dead run's temporary beside the list stays
    HostCall Also = CallOpen;   // a second call failing with AlsoError
    int AlsoError = 0;
    // Only where the new list starts unnamed: the call that names it, or its absence.
    bool UnnamedOnly() const { return Call == CallName || (Call == CallCreate && Error == EOPNOTSUPP); }
  };
  const std::string created = "Runtime error 101 at 0004:0001.";
  const std::string finished = " at 0004:0003.";
  std::vector<FaultCase> cases = {
      {"disk full on create", CallCreate, ENOSPC, 0, 101, created},
      {"quota on create", CallCreate, QuotaError, 0, 101, created},
      {"denied on create", CallCreate, EACCES, 0, 5, "Runtime error 005 at 0004:0001."},
      {"no unnamed files: a locked named temporary", CallCreate, EOPNOTSUPP, 0, 0, ""},
      {"write fails", CallWrite, EIO, 0, 101, "Runtime error 101" + finished},
      {"disk full on write", CallWrite, ENOSPC, 0, 101, "Runtime error 101" + finished},
      {"file size limit", CallWrite, EFBIG, FileSizeSignal, 101, "Runtime error 101" + finished},
      {"fsync fails", CallFlush, EIO, 0, 101, "Runtime error 101" + finished},
      {"fchown fails", CallChown, EIO, 0, 31, "Runtime error 031" + finished, true},
      {"fchmod fails", CallSetPermissions, EIO, 0, 31, "Runtime error 031" + finished},
      // A file system that keeps no owners or permission bits (FAT): the list is written with what it has.
      {"fchown: no owners kept", CallChown, EPERM, 0, 0, "", true},
      {"fchmod: no permission bits kept", CallSetPermissions, EPERM, 0, 0, ""},
      {"fchmod not implemented", CallSetPermissions, ENOSYS, 0, 0, ""},
      {"fchmod not supported", CallSetPermissions, EOPNOTSUPP, 0, 0, ""},
      {"close fails", CallClose, EIO, 0, 101, "Runtime error 101" + finished},
      {"link: disk full", CallName, ENOSPC, 0, 101, "Runtime error 101" + finished},
      {"link refused", CallName, EPERM, 0, 5, "Runtime error 005" + finished},
      // EPERM: a refusal no holder explains (Windows tries a rename refused
      // with an access denial again while the list may be held for a moment).
      {"rename refused", CallRename, EPERM, 0, 5, "Runtime error 005" + finished},
      {"rename: disk full", CallRename, ENOSPC, 0, 101, "Runtime error 101" + finished},
      {"SIGTERM once the temporary is named: before the rename", CallName, 0, SignalTerminate, 143, ""},
      {"SIGTERM during the rename: after it", CallRename, 0, SignalTerminate, 0, ""},
      {"a write interrupted by a signal that ends nothing (a resize, a continue)", CallWrite, EINTR, 0, 0, ""},
      // Each call that destroys a file, failing.
      {"the folder cannot be flushed after the rename", CallFlushFolder, EIO, 0, 101, "Runtime error 101" + finished,
       false, true},
      {"a dead run's temporary cannot be removed", CallRemoveDead, EIO, 0, 0, "", false, false, true},
      {"its own temporary cannot be removed after a refused rename", CallRemoveOwn, EIO, 0, 5,
       "Runtime error 005" + finished, false, false, false, CallRename, EPERM},
  };
  for (int signal : EndingSignals) {
    cases.push_back({"SIG" + SignalName(signal) + " during a write", CallWrite, EINTR, signal,
                     signal == SignalInterrupt ? 255 : 128 + signal, ""});
  }
  const std::string oldList = "the old list\r\n";
  std::string wholeList;
  {
    ScratchFolder scratch;
    WriteWholeBoard();
    ASSERT_EQ(RunMusterly(), 0);
    wholeList = ReadFileBytes(ListFile);
    ASSERT_NE(wholeList.find("|14Bob"), std::string::npos);
  }
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.ForeignOwner && !MayGiveFilesAway()) continue;  // only root can give the old list away
    if (c.UnnamedOnly() && !UnnamedTemporaries) continue;
    ScratchFolder scratch;
    WriteWholeBoard();
    WriteFileBytes(ListFile, oldList);
    if (c.ForeignOwner) {
      ASSERT_TRUE(GiveFileAway(ListFile));
    }
    // What a killed run left: every run removes it.
    const std::string dead = ".MUSTERLY.MSG.musterly-tmp-Dead01";
    WriteFileBytes("bbs/text/" + dead, "half a list");

    InjectFault(c.Call, 1, c.Error, c.Signal);
    if (c.AlsoError != 0) AddFault(c.Also, 1, c.AlsoError, 0);
    std::string transcript;
    const int code = RunMusterlyWithSignals(transcript);
    ClearFault();

    EXPECT_EQ(code, c.Code);
    if (c.Report.empty()) {
      EXPECT_EQ(transcript.find("Runtime error"), std::string::npos) << transcript;
    } else {
      EXPECT_NE(transcript.find(c.Report + "\n"), std::string::npos) << transcript;
    }
    if (c.Code == 255) {
      EXPECT_EQ(transcript.substr(transcript.size() - 3), "^C\n");
    }
    std::set<std::string> left = FilesIn("bbs/text");
    if (c.Call == CallRemoveOwn) {
      // A temporary that could not be removed is dead once its run is over: the next run takes it.
      EXPECT_EQ(left.size(), 2u);
      ASSERT_EQ(RunMusterly(), 0);
      left = FilesIn("bbs/text");
    }
    std::set<std::string> want = {"MUSTERLY.MSG"};
    if (c.DeadKept) want.insert(dead);
    EXPECT_EQ(left, want);
    if (c.Code == 0 || c.Replaced || c.Call == CallRemoveOwn) {
      EXPECT_EQ(ReadFileBytes(ListFile), wholeList);
    } else {
      EXPECT_EQ(ReadFileBytes(ListFile), oldList);
    }
  }
}

// A check that cannot decide refuses: with the list named USERS.DAT in the
// data folder, a failed look at MUSTERLY.CFG once it is locked or at the old
// list ends the run with its reason, and USERS.DAT stays as it was. The files
// are spelled in mixed case where the file system keeps such names apart, so
// each lookup reads its folder and the look at the file is a call of its own
// (a lookup on Windows never tells what it saw, so there it always is).
TEST(Failures, AnInputOrTheOldListThatCannotBeIdentifiedReplacesNothing) {
  const struct {
    const char* Name;
    int Nth;             // the look that fails: MUSTERLY.CFG's before its open, once locked, the old list's
    const char* Failed;  // the name the failure is recorded under
  } cases[] = {{"MUSTERLY.CFG cannot be told once locked", 2, "MUSTERLY.CFG"},
               {"the old list cannot be identified", 3, "BBS\\DATA\\USERS.DAT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder scratch;
    SettingsRecord settings = BoardSettings();
    StoreText(settings.OutputFile, "USERS.DAT");
    WriteBoard(settings, "B", {{"Ann", "Oslo", 0, 'F', 0}});
    WriteFileBytes("bbs/CONFIG.TG", ConfigBytes("BBS\\DATA\\", "BBS\\DATA\\", "B"));
    std::filesystem::rename("bbs/data/USERS.DAT", "bbs/data/Users.Dat");
    std::filesystem::rename("MUSTERLY.CFG", "Musterly.Cfg");
    const std::set<std::string> data = FilesIn("bbs/data");
    ASSERT_EQ(data.size(), 1u);
    const std::string users = ReadFileBytes("bbs/data/" + *data.begin());
    InjectFault(CallIdentify, c.Nth, EIO, 0);
    const int code = RunMusterly();
    ClearFault();
    EXPECT_EQ(code, 31);
    EXPECT_EQ(std::string(LastFailure.DosName), c.Failed);
    EXPECT_EQ(ReadFileBytes("bbs/data/" + *data.begin()), users);
    EXPECT_EQ(FilesIn("bbs/data"), data);
  }
}

// Every file a run reads is one of its inputs: the mapping file too.
TEST(Failures, TheListNeverReplacesTheMappingFile) {
  ScratchFolder scratch;
  SettingsRecord settings = BoardSettings();
  StoreText(settings.OutputFile, "musterly.drv");
  WriteBoard(settings, "B", {{"Ann", "Oslo", 0, 'F', 0}});
  WriteFileBytes("bbs/CONFIG.TG", ConfigBytes("BBS\\DATA\\", "C:\\", "B"));
  WriteFileBytes("MUSTERLY.DRV", "C: .\r\n");
  EXPECT_EQ(RunMusterly(), 5);
  EXPECT_EQ(ScreenRow(5), "Runtime error 005 at 0004:0001.");
  EXPECT_EQ(ReadFileBytes("MUSTERLY.DRV"), "C: .\r\n");
}

// The line a cron mail carries names the absolute path and what to do.
TEST(Failures, AListFolderThatMayNotBeWrittenSaysWhoNeedsPermission) {
  ScratchFolder scratch;
  WriteWholeBoard();
  InjectFault(CallCreate, 1, EACCES, 0);
  EXPECT_EQ(RunMusterly(), 5);
  ClearFault();
  char line[FailureLineCapacity];
  ASSERT_GT(FormatFailureLine("musterly", line), 0u);
  const std::filesystem::path text = std::filesystem::current_path() / "bbs" / "text";
  const std::string folder = text.string();
  EXPECT_NE(std::string(line).find("-> " + (text / "MUSTERLY.MSG").string() + ": creating the new file in its folder: " + FaultReason(EACCES) + "; "
                                    "the folder " + folder + " needs write permission for " + UserName() + "\n"),
            std::string::npos)
      << line;
}


}  // namespace
