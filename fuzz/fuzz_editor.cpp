// The settings editor driven by fuzzed keys, from a missing, a default or a
// fuzzed settings file. Every run ends by Q (0), by the keys running out (as
// the interrupt key, 255) or, for a file shorter than a record, with 100; it
// leaves no descriptor open and the settings file under its one name. Saved,
// the file is as long as before (87 bytes when new) with the bytes behind the
// record untouched, and every field either as it was or what the editor
// stores: colours 01-15, upper-case texts within their fields (a path ending
// in '\'), Y/N switches. Not saved, the file is as it was. A second file
// whose name differs only in case, and which the lookup of MUSTERLY.CFG does
// not pick, is never touched. On a terminal (the capture console: keys as
// terminal bytes, through the decoder) no byte reaches the terminal outside
// its escape sequences but as UTF-8 text.
//
// Input: byte 0 picks the start (bits 0-1: 0 no file, 1 the defaults, 2 the
// next 87 bytes; bit 2 adds a tail behind the record; bit 3 names the file
// Musterly.cfg; bit 4 runs on the capture console; bit 5 adds musterly.cfg
// beside an existing file), the rest are the keys.
#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console.h"
#include "editor.h"
#include "fuzz_support.h"
#include "testconsole.h"

namespace {

constexpr size_t RecordSize = sizeof(SettingsRecord);
constexpr size_t KeyLimit = 4096;  // what a key script holds
const std::string Tail = "bytes behind the record";
// Names the lookup of MUSTERLY.CFG takes in this order: the exact name, then
// the case variants in byte order.
const char* const Exact = "MUSTERLY.CFG";
const char* const Variant = "Musterly.cfg";
const char* const Later = "musterly.cfg";
const std::string LaterBytes = "a settings file the lookup passes over";

// The entries of the working directory, in byte order.
std::string Entries() {
  DIR* dir = opendir(".");
  REQUIRE(dir != nullptr);
  std::string first, second;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    (count == 0 ? first : second) = name;
    ++count;
  }
  closedir(dir);
  REQUIRE(count == 1 || count == 2);
  if (count == 1) return first;
  return first < second ? first + " " + second : second + " " + first;
}

bool ValidColor(const ColorCode& code) {
  if (code.Length != 2) return false;
  const int number = (code.Chars[0] - '0') * 10 + (code.Chars[1] - '0');
  return code.Chars[0] >= '0' && code.Chars[0] <= '1' && code.Chars[1] >= '0' && code.Chars[1] <= '9' &&
         number >= 1 && number <= 15;
}

template <typename Field>
bool Unchanged(const Field& now, const Field& before) {
  return std::memcmp(&now, &before, sizeof now) == 0;
}

template <size_t Capacity>
bool StoredText(const ShortString<Capacity>& text) {
  if (text.Length == 0 || text.Length > Capacity) return false;
  for (size_t i = 0; i < text.Length; ++i) {
    if (text.Chars[i] >= 'a' && text.Chars[i] <= 'z') return false;
  }
  return true;
}

void CheckSaved(const SettingsRecord& now, const SettingsRecord& before) {
  const ColorCode SettingsRecord::* colors[] = {
      &SettingsRecord::HeaderColor,  &SettingsRecord::BbsNameColor, &SettingsRecord::SeparatorColor,
      &SettingsRecord::UserNameColor, &SettingsRecord::LocationColor, &SettingsRecord::GenderColor,
      &SettingsRecord::LastOnColor,   &SettingsRecord::Footer1Color, &SettingsRecord::Footer2Color,
      &SettingsRecord::TotalUsersColor};
  for (auto color : colors) REQUIRE(Unchanged(now.*color, before.*color) || ValidColor(now.*color));
  const ShortString<40>& path = now.ConfigPath;
  REQUIRE(Unchanged(path, before.ConfigPath) ||
          (StoredText(path) && (path.Length == 40 || path.Chars[path.Length - 1] == '\\')));
  REQUIRE(Unchanged(now.OutputFile, before.OutputFile) || StoredText(now.OutputFile));
  for (auto flag : {&SettingsRecord::ClearScreenMci, &SettingsRecord::UseColorCodes}) {
    REQUIRE(now.*flag == before.*flag || now.*flag == 'Y' || now.*flag == 'N');
  }
}

// What a terminal receives: CSI sequences, the reverse index (ESC M), CR,
// LF, backspace, bell, and UTF-8 text without control characters.
void CheckTerminalBytes(const uint8_t* out, size_t count) {
  size_t i = 0;
  while (i < count) {
    const uint8_t b = out[i];
    if (b == 0x1b) {
      REQUIRE(i + 1 < count && (out[i + 1] == '[' || out[i + 1] == 'M'));
      if (out[i + 1] == 'M') {
        i += 2;
        continue;
      }
      i += 2;
      while (i < count && out[i] >= 0x20 && out[i] <= 0x3F) ++i;
      REQUIRE(i < count && out[i] >= 0x40 && out[i] <= 0x7E);
      ++i;
    } else if (b == '\r' || b == '\n' || b == '\b' || b == '\a') {
      ++i;
    } else if (b < 0x80) {
      REQUIRE(b >= 0x20 && b != 0x7F);
      ++i;
    } else {
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      REQUIRE(b >= 0xC2 && b <= 0xF4 && i + length <= count);
      uint32_t code = b & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        REQUIRE((out[i + k] & 0xC0) == 0x80);
        code = code << 6 | (out[i + k] & 0x3F);
      }
      REQUIRE(code >= 0xA0);  // no C1 control
      i += length;
    }
  }
}

uint8_t Captured[1 << 18];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFolder folder("editor");
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const int start = mode & 3;
  if (start == 3) return 0;
  const bool capture = (mode & 16) != 0;
  const std::string name = (mode & 8) != 0 ? Variant : Exact;
  const bool later = start != 0 && (mode & 32) != 0;

  size_t at = 1;
  std::string before;
  if (start == 1) {
    SettingsRecord defaults;
    std::memset(&defaults, 0, sizeof defaults);
    ResetToDefaults(defaults);
    before.assign(reinterpret_cast<const char*>(&defaults), RecordSize);
  } else if (start == 2) {
    const size_t count = size - at < RecordSize ? size - at : RecordSize;
    before.assign(reinterpret_cast<const char*>(data + at), count);
    at += count;
  }
  if (start != 0 && (mode & 4) != 0) before += Tail;
  if (size - at > KeyLimit) return 0;

  for (const char* stale : {Exact, Variant, Later}) unlink(stale);
  if (start != 0) WriteFileBytes(name, before);
  if (later) WriteFileBytes(Later, LaterBytes);

  if (capture) {
    OpenCaptureConsole(EditorConsole, ScreenColumns, ScreenRows);
  } else {
    OpenMemoryConsole();
  }
  ScriptKeys(data + at, size - at);
  // As the program's main: the code returned goes through the one exit path.
  int code;
  try {
    code = RunEditor();
    EndProgram(code);
  } catch (const ProgramEnded& ended) {
    code = ended.Code;
  }
  CloseConsole();

  // However the run ended, every file it opened is closed.
  REQUIRE(FilesOpenIn(folder.Path) == 0);
  const ConsoleGrid& grid = ScreenGrid();
  REQUIRE(grid.Column >= 1 && grid.Column <= ScreenColumns && grid.Row >= 1 && grid.Row <= ScreenRows);
  if (capture) {
    const size_t count = CapturedOutput(reinterpret_cast<char*>(Captured), sizeof Captured);
    if (count < sizeof Captured) CheckTerminalBytes(Captured, count);
  }

  const bool shortFile = start == 2 && before.size() < RecordSize;
  if (shortFile) {
    REQUIRE(code == 100);
  } else {
    REQUIRE(code == 0 || code == 255);
  }
  const std::string edited = start == 0 ? Exact : name;
  REQUIRE(Entries() == (later ? edited + " " + Later : edited));
  if (later) REQUIRE(ReadFileBytes(Later) == LaterBytes);
  const std::string after = ReadFileBytes(edited);
  if (start == 0) {
    SettingsRecord defaults;
    std::memset(&defaults, 0, sizeof defaults);
    ResetToDefaults(defaults);
    before.assign(reinterpret_cast<const char*>(&defaults), RecordSize);
  }
  if (code != 0) {
    REQUIRE(after == before);
    return 0;
  }
  REQUIRE(after.size() == before.size());
  REQUIRE(after.compare(RecordSize, std::string::npos, before, RecordSize, std::string::npos) == 0);
  SettingsRecord now, was;
  std::memcpy(&now, after.data(), RecordSize);
  std::memcpy(&was, before.data(), RecordSize);
  CheckSaved(now, was);
  return 0;
}
