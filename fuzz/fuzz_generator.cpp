// The whole generator run on fuzzed board files, in memory but for the files.
// The input is cut into MUSTERLY.CFG (its first 87 bytes), CONFIG.TG (the
// next 7076) and DATA/USERS.DAT (the rest), written into a scratch board
// with an empty TEXT folder. Each run must end with one of the codes a board
// can cause, leave no file descriptor open, leave no file behind but the
// inputs and the list, and leave the inputs as they were; a list named as one
// of the files it reads is refused with the run-time error report 5. On
// success it writes exactly the list its inputs call for: the heading, one
// line per user not excluded, the total and the credit.
//
// The paths the files name are mapped before the run (with the program's own
// mapping) to know which files it reads and where the list goes; names that
// could reach outside the scratch board (rooted, a drive, "..") are skipped,
// since the run would replace files there.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "console.h"
#include "expected_list.h"
#include "fuzz_support.h"
#include "generator.h"
#include "testconsole.h"

namespace {

constexpr size_t SettingsSize = sizeof(SettingsRecord);
constexpr size_t ConfigSize = sizeof(BbsConfigRecord);
constexpr size_t UserSize = sizeof(UserRecord);

const char* const Folders[] = {"DATA", "TEXT"};

// True when the DOS name stays inside the working directory whatever its cut.
bool StaysInBoard(const char* name, size_t length) {
  if (length > 0 && (name[0] == '\\' || name[0] == '/')) return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == ':' || (name[i] == '.' && i + 1 < length && name[i + 1] == '.')) return false;
  }
  return true;
}

std::string Normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// A folder and a file name joined and mapped; "" when the name may leave the
// board, "?" when it does not map.
std::string MapJoined(TextView folder, TextView file, bool forCreate) {
  char name[JoinedNameCapacity];
  const size_t length = JoinDosName(folder, file, name);
  if (!StaysInBoard(name, length)) return "";
  char host[HostPathCapacity];
  if (Failed(MapDosName(name, length, forCreate, host))) return "?";
  return Normal(host);
}

TextView Literal(const char* text) { return TextView{reinterpret_cast<const uint8_t*>(text), std::strlen(text)}; }

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every entry of the board but its two folders, as normal relative paths.
std::set<std::string> BoardEntries() {
  std::set<std::string> entries;
  for (const char* folder : {".", "DATA", "TEXT"}) {
    DIR* dir = opendir(folder);
    REQUIRE(dir != nullptr);
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = Normal(std::string(folder) + "/" + name);
      if (path != "DATA" && path != "TEXT") entries.insert(path);
    }
    closedir(dir);
  }
  return entries;
}

void ClearBoard() {
  for (const std::string& path : BoardEntries()) REQUIRE(unlink(path.c_str()) == 0);
}

// How runs ended, printed at exit when MUSTERLY_FUZZ_STATS is set.
int Endings[256];
int Skipped;
int ListsAsInputs;

void PrintEndings() {
  std::fprintf(stderr, "generator runs: skipped %d, list named as an input %d", Skipped, ListsAsInputs);
  for (int code = 0; code < 256; ++code) {
    if (Endings[code] != 0) std::fprintf(stderr, ", exit %d: %d", code, Endings[code]);
  }
  std::fprintf(stderr, "\n");
}

struct Input {
  const char* Path;
  std::string Bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFolder folder("generator");
  static bool made = false;
  if (!made) {
    for (const char* name : Folders) REQUIRE(mkdir(name, 0755) == 0);
    if (std::getenv("MUSTERLY_FUZZ_STATS") != nullptr) std::atexit(PrintEndings);
    made = true;
  }

  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t settingsSize = size < SettingsSize ? size : SettingsSize;
  const size_t configSize = size - settingsSize < ConfigSize ? size - settingsSize : ConfigSize;
  Input inputs[] = {
      {"MUSTERLY.CFG", std::string(bytes, settingsSize)},
      {"CONFIG.TG", std::string(bytes + settingsSize, configSize)},
      {"DATA/USERS.DAT", std::string(bytes + settingsSize + configSize, size - settingsSize - configSize)},
  };
  ClearBoard();
  for (const Input& input : inputs) WriteFileBytes(input.Path, input.Bytes);

  // What the run will read and write, mapped in advance.
  SettingsRecord settings;
  BbsConfigRecord config;
  std::string configBytes, usersBytes, listPath;
  bool listIsInput = false;
  if (settingsSize == SettingsSize) {
    std::memcpy(&settings, data, SettingsSize);
    const std::string configPath =
        MapJoined(TextView{settings.ConfigPath.Chars, TextLength(settings.ConfigPath)}, Literal("config.tg"), false);
    if (configPath.empty()) return ++Skipped, 0;
    if (IsRegularFile(configPath)) configBytes = ReadFileBytes(configPath);
    if (configBytes.size() >= ConfigSize) {
      std::memcpy(config.Bytes, configBytes.data(), ConfigSize);
      const std::string usersPath = MapJoined(BbsText(config, BbsConfigOffsets::DataPath), Literal("users.dat"), false);
      listPath = MapJoined(BbsText(config, BbsConfigOffsets::ListPath),
                           TextView{settings.OutputFile.Chars, TextLength(settings.OutputFile)}, true);
      if (usersPath.empty() || listPath.empty()) return ++Skipped, 0;
      if (IsRegularFile(usersPath)) usersBytes = ReadFileBytes(usersPath);
      // The board has no links, so a file is one of the run's inputs when
      // its mapped path is one of theirs.
      for (const std::string& input : {std::string("MUSTERLY.CFG"), configPath, usersPath}) {
        if (listPath == input && IsRegularFile(input)) listIsInput = true;
      }
    }
  }

  OpenMemoryConsole();
  // As the program's main: the code returned goes through the one exit path.
  int code;
  bool reported = true;
  try {
    code = RunGenerator();
    reported = false;
    // A run that returns has closed every file it opened.
    REQUIRE(FilesOpenIn(folder.Path) == 0);
    EndProgram(code);
  } catch (const ProgramEnded& ended) {
    code = ended.Code;
  }
  CloseConsole();

  REQUIRE(code == 0 || code == 1 || code == 2 || code == 3 || code == 5 || code == 100);
  if (reported) REQUIRE(code != 0 && code != 1);  // those two are returned, never reported
  ++Endings[code];
  if (settingsSize < SettingsSize) REQUIRE(code == 100);
  if (listIsInput) {
    ++ListsAsInputs;
    REQUIRE(reported && code == 5);
  }
  // A reported run leaves only the user file open (the process it stands
  // for closes it as it exits); the list's temporary file is gone.
  CloseUsers();
  REQUIRE(FilesOpenIn(folder.Path) == 0);

  // Nothing but the inputs and the list; the inputs as they were.
  const bool listed = code == 0;
  std::set<std::string> allowed;
  for (const Input& input : inputs) {
    allowed.insert(input.Path);
    // A written file the run did not read may be where its list goes.
    if (listed && listPath == input.Path) continue;
    REQUIRE(ReadFileBytes(input.Path) == input.Bytes);
  }
  if (listed) allowed.insert(listPath);
  for (const std::string& entry : BoardEntries()) REQUIRE(allowed.count(entry) == 1);
  if (!listed) return 0;

  // The list, byte for byte.
  REQUIRE(usersBytes.size() % UserSize == 0);
  const bool colorCodes = IsYes(settings.UseColorCodes);
  std::string expected = ExpectedHead(settings, colorCodes, config);
  int total = 0;
  for (size_t at = 0; at < usersBytes.size(); at += UserSize) {
    UserRecord user;
    std::memcpy(user.Bytes, usersBytes.data() + at, UserSize);
    if (IsExcludedUser(user)) continue;
    ++total;
    expected += ExpectedUserLine(settings, colorCodes, user);
  }
  expected += ExpectedTail(settings, colorCodes, total);
  REQUIRE(ReadFileBytes(listPath) == expected);
  return 0;
}
