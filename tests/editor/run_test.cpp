// The editor run end to end on the memory console: start, commands, saving.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "hostfaults.h"
#include "runprogram.h"

using namespace std::string_literals;

namespace {

// Bytes behind the record, which saving must leave alone.
const std::string Tail = "TAIL: bytes beyond the record";

// A settings file's permissions: 0444 and 0644.
constexpr auto ReadOnlyPerms = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                               std::filesystem::perms::others_read;
constexpr auto WritablePerms = ReadOnlyPerms | std::filesystem::perms::owner_write;

std::string Repeat(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }
std::string Short(const std::string& text) { return static_cast<char>(text.size()) + text; }
std::string Padded(const std::string& text, int width) { return text + Repeat(' ', width - static_cast<int>(text.size())); }

// Row 13 once the command loop is back at its prompt and the script runs out.
void ExpectPromptThenInterrupt(Screen& want, int blankAttr) {
  Recolor(want, 1, 13, 80, blankAttr);
  Put(want, 1, 13, {{"Command (A-Q): ", 9}, {"^C", 15}});
}

struct Patch {
  size_t Offset;
  std::string Bytes;
};

struct Shown {
  int Column, Row;
  Runs Text;
};

Shown BlankRow(int row, int attr) { return {1, row, {{Repeat(' ', 80), attr}}}; }

struct CommandCase {
  const char* Name;
  Look Start;
  std::string Keys;             // before Q
  std::vector<Patch> Saved;     // changes to the record's bytes
  std::vector<Shown> Changed;   // changes to the screen as first drawn
  int PromptBlank;              // colour in force when the prompt row is cleared again
};

Look WithMci(char mci) {
  Look look;
  look.Mci = mci;
  return look;
}

TEST_F(EditorTest, CommandsEditTheRecordAndRedrawTheirPlaces) {
  const std::string longPath = "c:\\" + Repeat('x', 37);
  const CommandCase cases[] = {
      {"A stores an upper-cased path with a backslash", Look{}, "Ac:\\bbs\r",
       {{0, Short("C:\\BBS\\")}},
       {{26, 3, {{Padded("C:\\BBS\\", 40), 0x0F}}}, BlankRow(15, 0x0F)}, 0x0F},
      {"A adds no second backslash", Look{}, "Ad:\\tg\\\r",
       {{0, Short("D:\\TG\\")}},
       {{26, 3, {{Padded("D:\\TG\\", 40), 0x0F}}}, BlankRow(15, 0x0F)}, 0x0F},
      {"A of 40 characters loses the backslash", Look{}, "A" + longPath + "y\r",
       {{0, Short("C:\\" + Repeat('X', 37))}},
       {{26, 3, {{"C:\\" + Repeat('X', 37), 0x0F}}}, BlankRow(15, 0x0F)}, 0x0F},
      {"A cancelled by Escape keeps the path", Look{}, "Axyz\x1b",
       {},
       {{26, 3, {{Padded("C:\\TELEGARD\\", 40), 0x0F}}}, BlankRow(15, 0x0F)}, 0x0F},
      {"B stores an upper-cased name", Look{}, "Blist.txt\r",
       {{71, Short("LIST.TXT")}},
       {{26, 4, {{Padded("LIST.TXT", 12), 0x0F}}}, BlankRow(15, 0x0F)}, 0x0F},
      // A name the board's DOS keeps for a device, or one with a colon, can
      // be no list: refused on the entry row, which the next command clears.
      {"B refuses a device's name", Look{}, "Bsub\\nul.msg\r",
       {},
       {BlankRow(15, 0x0F), {1, 15, {{"NUL is the name of a device in DOS and Windows, never of a file", 0x0C}}}},
       0x0F},
      {"B refuses a colon", Look{}, "Ba:b\r",
       {},
       {BlankRow(15, 0x0F), {1, 15, {{"a file's name has no colon (on Windows it would name a hidden stream)", 0x0C}}}},
       0x0F},
      {"B after a refusal", Look{}, "Bcon\rBlist.txt\r",
       {{71, Short("LIST.TXT")}},
       {{26, 4, {{Padded("LIST.TXT", 12), 0x0F}}}, BlankRow(15, 0x0F)}, 0x0F},
      {"E stores the separator, the preview keeps the old one", Look{}, "E=\r",
       {{86, "="}},
       {{26, 7, {{"=", 9}}}, BlankRow(15, 0x0F)}, 9},
      {"E with a bar stores it and shows nothing new", Look{}, "E|\r",
       {{86, "|"}},
       {BlankRow(15, 0x0F)}, 9},
      {"E cancelled by Enter, or by Escape after typing", Look{}, "E\rEx\x1b",
       {},
       {BlankRow(15, 0x0F)}, 9},
      {"F after E redraws the separator rows with the new character", Look{}, "E=\rF05\r",
       {{86, "="}, {47, Short("05")}},
       {{26, 7, {{"=", 5}}}, {26, 8, {{"05", 5}}}, {1, 21, {{Repeat('=', 79), 5}}},
        {1, 23, {{Repeat('=', 79), 5}}}, BlankRow(15, 5), BlankRow(16, 5)}, 5},
      {"G sets the user name colour", Look{}, "G05\r",
       {{50, Short("05")}},
       {{26, 9, {{"05", 5}}}, {1, 20, {{"User Name", 5}}}, {1, 22, {{"Sample User", 5}}},
        BlankRow(15, 5), BlankRow(16, 5)}, 5},
      {"N flips N to Y", Look{}, "N", {{84, "Y"}}, {{67, 8, {{"Y", 15}}}}, 0x0F},
      {"O flips Y to N", Look{}, "O", {{85, "N"}}, {{67, 9, {{"N", 15}}}}, 0x0F},
      {"N twice flips back", Look{}, "NN", {}, {}, 0x0F},
      {"N leaves a byte that is neither Y nor N", WithMci('X'), "N", {}, {}, 0x0F},
      // Down, PgDn, End, Up and F1 arrive as 0 + 'P', 'Q', 'O', 'H', ';'.
      {"arrow and function keys are no command", WithMci('Y'), "\0P\0Q\0O\0H\0;"s, {}, {}, 0x07},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string start = LookBytes(c.Start);
    std::string saved = start;
    for (const Patch& p : c.Saved) saved.replace(p.Offset, p.Bytes.size(), p.Bytes);

    // Ended by the interrupt key: the screen shows the edit, nothing is saved.
    WriteFileBytes(SettingsFileName, start + Tail);
    OpenMemoryConsole();
    EXPECT_EQ(RunWithKeys(c.Keys), 255);
    EXPECT_EQ(PausedMilliseconds(), 0) << "no pause when the file is there";
    Screen want = EditorScreen(c.Start);
    for (const Shown& s : c.Changed) Put(want, s.Column, s.Row, s.Text);
    ExpectPromptThenInterrupt(want, c.PromptBlank);
    ExpectScreen(want);
    EXPECT_EQ(ReadFileBytes(SettingsFileName), start + Tail);

    // Ended by Q: the record is written over the first 87 bytes, the screen cleared.
    OpenMemoryConsole();
    EXPECT_EQ(RunWithKeys(c.Keys + "Q"), 0);
    EXPECT_EQ(ReadFileBytes(SettingsFileName), saved + Tail);
    ExpectScreen(BlankScreen(0x0F));
    ExpectCursor(1, 1);
  }
}

TEST_F(EditorTest, ResetDrawsAndQSavesTheDefaults) {
  Look changed;
  changed.Path = "D:\\BBS\\";
  changed.Output = "X.MSG";
  changed.Header = 1, changed.Footer2 = 2, changed.Mci = 'Y', changed.Codes = 'N', changed.Sep = '*';
  WriteFileBytes(SettingsFileName, LookBytes(changed));
  EXPECT_EQ(RunWithKeys("P"), 255);
  // Cleared in white, the colour the echoed P left in force.
  Screen want = EditorScreen(Look{}, 0x0F);
  ExpectPromptThenInterrupt(want, 0x07);
  ExpectScreen(want);
  EXPECT_EQ(ReadFileBytes(SettingsFileName), LookBytes(changed));

  OpenMemoryConsole();
  EXPECT_EQ(RunWithKeys("pq"), 0);
  EXPECT_EQ(ReadFileBytes(SettingsFileName), LookBytes(Look{}));
}

TEST_F(EditorTest, FirstStartCreatesTheDefaultsFile) {
  EXPECT_EQ(RunWithKeys(""), 255);
  EXPECT_EQ(PausedMilliseconds(), 1000);
  // Created at start with zeros behind the texts, though nothing was saved.
  EXPECT_EQ(ReadFileBytes(SettingsFileName), LookBytes(Look{}));
  Screen want = EditorScreen(Look{});
  ExpectPromptThenInterrupt(want, 0x07);
  ExpectScreen(want);
}

TEST_F(EditorTest, UnusableSettingsFileEndsWithTheRuntimeReport) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool ReadOnly;
    int Code;
    Runs Rows[4];  // rows 1 to 4
    int OpenErrno = 0;  // opening the file fails so, for a passing reason
    const char* Reason = nullptr;  // how the failure line's reason starts
  } cases[] = {
      {"read-only file: treated as missing, creating it is denied",
       LookBytes(Look{}),
       true,
       5,
       {{},
        {{"MUSTERLY Config v" MUSTERLY_VERSION, 7}},
        {{"MUSTERLY.CFG not found. Creating...", 7}},
        {{"Runtime error 005 at 0001:0002.", 7}}},
       0,
       "read-only ("},
      // The line says why the file was refused, never that it exists already.
      {"a file system mounted read-only",
       LookBytes(Look{}),
       false,
       5,
       {{},
        {{"MUSTERLY Config v" MUSTERLY_VERSION, 7}},
        {{"MUSTERLY.CFG not found. Creating...", 7}},
        {{"Runtime error 005 at 0001:0002.", 7}}},
       EROFS,
       ""},  // the system's own words for EROFS
      {"file shorter than the record", LookBytes(Look{}).substr(0, 50), false, 100,
       {{{"Runtime error 100 at 0001:0001.", 7}}, {}, {}, {}}},
      // A failure that does not say the file is missing never resets it.
      {"a file server breaking its lease", LookBytes(WithMci('Y')), false, 32,
       {{{"Runtime error 032 at 0001:0000.", 7}}, {}, {}, {}}, EAGAIN},
      {"too many open files", LookBytes(WithMci('Y')), false, 4,
       {{{"Runtime error 004 at 0001:0000.", 7}}, {}, {}, {}}, EMFILE},
      {"too many open files in the system", LookBytes(WithMci('Y')), false, 4,
       {{{"Runtime error 004 at 0001:0000.", 7}}, {}, {}, {}}, ENFILE},
      {"a device error", LookBytes(WithMci('Y')), false, 31,
       {{{"Runtime error 031 at 0001:0000.", 7}}, {}, {}, {}}, EIO},
      {"no memory", LookBytes(WithMci('Y')), false, 8,
       {{{"Runtime error 008 at 0001:0000.", 7}}, {}, {}, {}}, ENOMEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(SettingsFileName, c.Bytes);
    std::filesystem::permissions(SettingsFileName, c.ReadOnly ? ReadOnlyPerms : WritablePerms);
    OpenMemoryConsole();
    if (c.OpenErrno != 0) InjectFault(CallOpen, 1, c.OpenErrno, 0);
    EXPECT_EQ(RunWithKeys("Q"), c.Code);
    ClearFault();
    Screen want = BlankScreen();
    for (int row = 0; row < 4; ++row) Put(want, 1, row + 1, c.Rows[row]);
    ExpectScreen(want);
    if (c.Reason != nullptr) {
      const char* reason = *c.Reason == '\0' ? FaultReason(c.OpenErrno) : c.Reason;
      EXPECT_EQ(std::string(LastFailure.Reason).rfind(reason, 0), 0u) << LastFailure.Reason;
    }
    EXPECT_EQ(ReadFileBytes(SettingsFileName), c.Bytes);
    std::filesystem::permissions(SettingsFileName, WritablePerms);
  }
}

TEST_F(EditorTest, ASaveThatFailsLeavesTheFileAsItWas) {
  // Each call of the save that can fail before the new file has the name.
  const struct {
    HostCall Call;
    int Error;
    int Code;
  } cases[] = {
      {CallWrite, ENOSPC, 101},  // the new file's bytes
      {CallFlush, EIO, 101},     // the new file flushed to disk
      {CallRename, EIO, 31},     // the new file renamed over the old one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Call);
    WriteFileBytes(SettingsFileName, LookBytes(Look{}) + Tail);
    InjectFault(c.Call, 1, c.Error, 0);
    EXPECT_EQ(RunWithKeys("NQ"), c.Code);
    ClearFault();
    EXPECT_EQ(ReadFileBytes(SettingsFileName), LookBytes(Look{}) + Tail);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
  }
}

// The editor's own console options: its screen on the alternate screen, a
// notice with its title on a terminal below 80x25, Ctrl-C ending with 255.
TEST_F(EditorTest, ConsoleOptionsAreTheEditors) {
  OpenCaptureConsole(EditorConsole, 79, 25);
  ClearScreen();
  PresentConsole();
  char bytes[4096];
  const std::string sent(bytes, CapturedOutput(bytes, sizeof bytes));
  EXPECT_EQ(sent.substr(0, 8), "\x1b[?1049h");
  EXPECT_NE(sent.find("Terminal is 79x25; MUSTERLY Config needs 80x25. Please enlarge the window."), std::string::npos)
      << sent;
  EXPECT_EQ(RunWithKeys(""), 255);
}

TEST_F(EditorTest, ProgramNeedsATerminal) {
  EXPECT_EQ(RunWithoutTerminal(EDITOR_PROGRAM), 1);
  EXPECT_EQ(ReadFileBytes("out.txt"), "");
  EXPECT_EQ(ReadFileBytes("err.txt").rfind("musterly-config: needs a terminal", 0), 0u) << ReadFileBytes("err.txt");
  EXPECT_FALSE(FileExists(SettingsFileName));
}

}  // namespace
