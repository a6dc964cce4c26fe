// The two pipe-colour-code readers on arbitrary texts.
// The editor's WriteColored must leave the screen exactly as a byte-at-a-time
// reading of the codes does (a bar and up to two characters after it are
// never shown; two digits 00-15 set the foreground, 16-23 the background).
// The list writer's visible-length scan (the 16-byte marker compare and its
// byte-by-byte form) must equal StripColorCodes' length for every user text,
// reading nothing outside the record, and a whole user line, put together in
// the room it is given, must be the columns it promises.
//
// Input: byte 0 flags (bit 0 colour codes in the list, bit 1 a line end
// after WriteColored), byte 1 the colours in force before (background bits
// 4-6, foreground bits 0-3), bytes 2-13 the user name, location, sex and
// last-call colour fields as stored, then the text, which is also the user
// record (filled up with bars where it is shorter).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "editor.h"
#include "expected_list.h"
#include "fuzz_support.h"
#include "generator.h"
#include "testconsole.h"

namespace {

constexpr size_t HeadSize = 14;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The colour codes read one byte at a time, straight onto the console.
void WriteColoredByBytes(const uint8_t* text, size_t length, bool newline) {
  size_t i = 0;
  while (i < length) {
    if (text[i] != '|') {
      PutByte(text[i++]);
      continue;
    }
    const size_t code = length - i - 1 < 2 ? length - i - 1 : 2;
    if (code == 2 && IsDigit(text[i + 1]) && IsDigit(text[i + 2])) {
      const int number = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
      if (number <= 15) {
        SetForeground(number);
      } else if (number <= 23) {
        SetBackground(number - 16);
      }
    }
    i += 1 + code;
  }
  if (newline) NewLine();
}

void StartScreen(uint8_t colors) {
  OpenMemoryConsole();
  SetForeground(colors & 15);
  SetBackground((colors >> 4) & 7);
}

ConsoleGrid Expected;

void CheckColoredWriter(const uint8_t* text, size_t length, bool newline, uint8_t colors) {
  StartScreen(colors);
  WriteColoredByBytes(text, length, newline);
  Expected = ScreenGrid();

  StartScreen(colors);
  WriteColored(reinterpret_cast<const char*>(text), length, newline);
  const ConsoleGrid& got = ScreenGrid();
  REQUIRE(got.Column == Expected.Column && got.Row == Expected.Row);
  REQUIRE(got.Column >= 1 && got.Column <= ScreenColumns && got.Row >= 1 && got.Row <= ScreenRows);
  REQUIRE(got.Foreground == Expected.Foreground && got.Background == Expected.Background);
  REQUIRE(got.Foreground <= 15 && got.Background <= 7);
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      REQUIRE(got.Cells[r][c].Glyph == Expected.Cells[r][c].Glyph);
      REQUIRE(got.Cells[r][c].Attribute == Expected.Cells[r][c].Attribute);
    }
  }
}

void CheckVisibleLength(TextView text) {
  const ShortString<255> visible = StripColorCodes(text);
  REQUIRE(visible.Length <= text.Length);
  for (size_t i = 0; i < visible.Length; ++i) REQUIRE(visible.Chars[i] != '|' && visible.Chars[i] != '`');
  REQUIRE(VisibleLength(text) == visible.Length);
  REQUIRE(VisibleLengthPlain(text) == visible.Length);
}

std::string Line;

void CheckUserLine(const SettingsRecord& settings, bool colorCodes, const UserRecord& user) {
  const TextView name = UserText(user, UserOffsets::UserName);
  const TextView location = UserText(user, UserOffsets::Location);
  CheckVisibleLength(name);
  CheckVisibleLength(location);

  // Every 32-bit time is a year of four digits, so the date is always MM/DD/YY.
  REQUIRE(FormatLastCall(UserLastOn(user)).Length == 8);
  Line = ExpectedUserLine(settings, colorCodes, user);
  // Exactly the room a line is given, on the heap, so a write past it is caught.
  uint8_t* room = static_cast<uint8_t*>(std::malloc(UserLineRoom));
  const uint8_t* end = WriteUserLine(room, MakeUserLineCodes(settings, colorCodes), user);
  REQUIRE(static_cast<size_t>(end - room) == Line.size());
  REQUIRE(std::memcmp(room, Line.data(), Line.size()) == 0);
  std::free(room);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HeadSize) return 0;
  const bool colorCodes = (data[0] & 1) != 0;
  const bool newline = (data[0] & 2) != 0;
  const uint8_t* text = data + HeadSize;
  const size_t length = size - HeadSize;

  CheckColoredWriter(text, length, newline, data[1]);

  SettingsRecord settings;
  std::memset(&settings, 0, sizeof settings);
  std::memcpy(&settings.UserNameColor, data + 2, 3);
  std::memcpy(&settings.LocationColor, data + 5, 3);
  std::memcpy(&settings.GenderColor, data + 8, 3);
  std::memcpy(&settings.LastOnColor, data + 11, 3);
  // A record of its own exact size on the heap, so a read past it is caught.
  UserRecord* user = static_cast<UserRecord*>(std::malloc(sizeof(UserRecord)));
  std::memset(user->Bytes, '|', sizeof user->Bytes);
  std::memcpy(user->Bytes, text, length < sizeof user->Bytes ? length : sizeof user->Bytes);
  CheckUserLine(settings, colorCodes, *user);
  std::free(user);
  return 0;
}
