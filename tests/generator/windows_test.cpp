// Whole runs of the generator on Windows: two runs of musterly.exe at once
// on one board, and a board deeper than the system's old path limit.
#include <string>
#include <vector>

#include "generatortesting.h"
#include "windowsprogram.h"

namespace fs = std::filesystem;

namespace {

// Starts musterly.exe, which lies beside this test program, in the working
// folder, with standard output and error into the named file; the process,
// or nullptr when it did not start.
HANDLE StartMusterly(const wchar_t* output) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE out = CreateFileW(output, GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) ADD_FAILURE() << "no output file: Windows error " << GetLastError();
  const HANDLE process = StartBesideTests("musterly.exe", L"", out, out);
  const DWORD error = GetLastError();
  CloseHandle(out);
  if (process == nullptr) ADD_FAILURE() << "musterly.exe did not start: Windows error " << error;
  return process;
}

// The last line a run wrote (its failure line, when it failed).
std::string LastLine(const std::string& path) {
  std::string text = ReadFileBytes(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

// A file at a path past the old limit: written and read in the system's long form.
fs::path LongForm(const std::string& absolute) { return fs::path(L"\\\\?\\" + fs::path(absolute).wstring()); }

}  // namespace

// A nightly run that overlaps one started by hand ends as on every system:
// both replace the list, which is whole, and no temporary stays beside it.
TEST(WindowsRuns, TwoRunsAtOnceOnOneBoardBothSucceed) {
  ScratchFolder scratch;
  std::vector<TestUser> users;
  for (int i = 0; i < 100000; ++i) users.push_back({"User " + std::to_string(i), "Oslo", 0, i % 2 ? 'F' : 'M', 0});
  WriteBoard(BoardSettings(), "The Board", users);
  ASSERT_EQ(FinishProgram(StartMusterly(L"first.txt")), 0) << LastLine("first.txt");
  const std::string list = ReadFileBytes(ListFile);
  ASSERT_NE(list.find("User 99999"), std::string::npos);
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const HANDLE first = StartMusterly(L"first.txt");
    const HANDLE second = StartMusterly(L"second.txt");
    EXPECT_EQ(FinishProgram(first), 0) << LastLine("first.txt");
    EXPECT_EQ(FinishProgram(second), 0) << LastLine("second.txt");
    EXPECT_TRUE(ReadFileBytes(ListFile) == list);
    EXPECT_EQ(FilesIn("bbs/text"), std::set<std::string>{"MUSTERLY.MSG"});
  }
}

// A board deeper than 260 characters (the limit of Windows' old path
// calls): read, and its list written and then replaced.
TEST(WindowsRuns, ABoardPastTheOldPathLimitIsReadAndWritten) {
  ScratchFolder scratch;
  std::string board = scratch.Path;
  while (board.size() < 300) board += "\\" + std::string(40, 'd');
  SettingsRecord settings = BoardSettings();
  StoreText(settings.ConfigPath, "C:\\TELEGARD\\");
  WriteSettings(settings);
  WriteFileBytes("MUSTERLY.DRV", "C: " + board + "\r\n");
  const std::string telegard = board + "\\TELEGARD";
  fs::create_directories(LongForm(telegard + "\\DATA"));
  fs::create_directories(LongForm(telegard + "\\TEXT"));
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream out(LongForm(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  write(telegard + "\\CONFIG.TG", ConfigBytes("C:\\TELEGARD\\DATA\\", "C:\\TELEGARD\\TEXT\\", "Deep"));
  write(telegard + "\\DATA\\USERS.DAT", UsersBytes({{"Ann", "Oslo", 0, 'F', 0}}));
  const fs::path list = LongForm(telegard + "\\TEXT\\MUSTERLY.MSG");
  ASSERT_GT(list.wstring().size(), 300u);
  for (const char* run : {"the first list", "the list replaced"}) {
    SCOPED_TRACE(run);
    EXPECT_EQ(RunMusterly(), 0) << LastFailure.HostPath << ": " << LastFailure.Reason;
    std::ifstream in(list, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("Ann"), std::string::npos);
  }
}
