// The list file's layout: the heading, one padded line per user and the tail,
// each line gathered in a small buffer and appended to the list file whole.
#include <cstring>

#include "generator.h"

namespace {

constexpr size_t SeparatorWidth = 79;
constexpr size_t NameColumn = 34;
constexpr size_t LocationColumn = 31;

// One line of the list being put together. The longest line (a user line with
// two 255-byte texts) stays well below the capacity.
struct ListLine {
  uint8_t Bytes[1024];
  size_t Count;
};

void AddBytes(ListLine& line, const void* data, size_t count) {
  if (count > sizeof(line.Bytes) - line.Count) count = sizeof(line.Bytes) - line.Count;
  std::memcpy(line.Bytes + line.Count, data, count);
  line.Count += count;
}

void AddText(ListLine& line, const char* text) { AddBytes(line, text, std::strlen(text)); }

void AddView(ListLine& line, TextView text) { AddBytes(line, text.Chars, text.Length); }

void AddRepeated(ListLine& line, uint8_t byte, size_t count) {
  if (count > sizeof(line.Bytes) - line.Count) count = sizeof(line.Bytes) - line.Count;
  std::memset(line.Bytes + line.Count, byte, count);
  line.Count += count;
}

// C(field): '|' and the field's text when colour codes are on, else nothing.
void AddColor(ListLine& line, bool colorCodes, const ColorCode& field) {
  if (!colorCodes) return;
  AddText(line, "|");
  AddBytes(line, field.Chars, TextLength(field));
}

void AddDecimal(ListLine& line, int32_t value) {
  char digits[12];
  AddBytes(line, digits, FormatDecimal(value, digits));
}

void AddSeparator(ListLine& line, const SettingsRecord& settings, bool colorCodes) {
  AddColor(line, colorCodes, settings.SeparatorColor);
  AddRepeated(line, settings.SeparatorChar, SeparatorWidth);
}

// Ends the line with CR LF and appends it to the list file.
void EndLine(ReplaceFile& file, ListLine& line) {
  AddText(line, "\r\n");
  CheckIo(AppendReplace(file, line.Bytes, line.Count), PlaceListWrite);
  line.Count = 0;
}

}  // namespace

size_t FormatDecimal(int32_t value, char (&text)[12]) {
  char reversed[11];
  size_t count = 0;
  int64_t rest = value < 0 ? -int64_t(value) : int64_t(value);
  do {
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  size_t length = 0;
  if (value < 0) text[length++] = '-';
  while (count > 0) text[length++] = reversed[--count];
  return length;
}

ShortString<8> FormatLastCall(int32_t seconds) {
  DateParts date = SecondsToDate(seconds);
  ShortString<8> text{};
  auto addTwoDigits = [&text](unsigned value) {
    // Month and day are at most 31: two digits, a leading zero when needed.
    text.Chars[text.Length++] = static_cast<uint8_t>('0' + value / 10);
    text.Chars[text.Length++] = static_cast<uint8_t>('0' + value % 10);
  };
  addTwoDigits(date.Month);
  text.Chars[text.Length++] = '/';
  addTwoDigits(date.Day);
  text.Chars[text.Length++] = '/';
  // The year in decimal without its first two characters (1996 -> "96").
  char year[12];
  size_t count = FormatDecimal(date.Year, year);
  for (size_t i = 2; i < count && text.Length < sizeof(text.Chars); ++i) text.Chars[text.Length++] = static_cast<uint8_t>(year[i]);
  return text;
}

ShortString<255> StripColorCodes(TextView text) {
  ShortString<255> visible{};
  size_t i = 0;
  while (i < text.Length) {
    uint8_t c = text.Chars[i];
    if (c == '|' || c == '`') {
      i += 3;  // the marker and the two characters of its code
      continue;
    }
    if (visible.Length < sizeof(visible.Chars)) visible.Chars[visible.Length++] = c;
    ++i;
  }
  return visible;
}

size_t NamePadding(size_t visibleLength) {
  // Characters 33 to 35 of a long name are not counted.
  size_t counted = visibleLength <= 32 ? visibleLength : visibleLength <= 35 ? 32 : visibleLength - 3;
  return counted >= NameColumn ? 0 : NameColumn - counted;
}

size_t LocationPadding(size_t visibleLength) {
  return visibleLength >= LocationColumn ? 0 : LocationColumn - visibleLength;
}

void WriteHead(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
               const BbsConfigRecord& config) {
  ListLine line{};
  if (colorCodes && IsYes(settings.ClearScreenMci)) AddText(line, "~SC");
  EndLine(file, line);

  AddColor(line, colorCodes, settings.HeaderColor);
  AddText(line, "Complete Listing of Users on ");
  AddColor(line, colorCodes, settings.BbsNameColor);
  AddView(line, BbsText(config, BbsConfigOffsets::BbsName));
  EndLine(file, line);

  EndLine(file, line);

  AddColor(line, colorCodes, settings.UserNameColor);
  AddText(line, "User Name                         ");
  AddColor(line, colorCodes, settings.LocationColor);
  AddText(line, "Calling From                  ");
  AddColor(line, colorCodes, settings.GenderColor);
  AddText(line, "Sex   ");
  AddColor(line, colorCodes, settings.LastOnColor);
  AddText(line, "Last Call");
  EndLine(file, line);

  AddSeparator(line, settings, colorCodes);
  EndLine(file, line);
}

void WriteUserLine(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
                   const UserRecord& user) {
  ListLine line;
  line.Count = 0;
  TextView name = UserText(user, UserOffsets::UserName);
  TextView location = UserText(user, UserOffsets::Location);

  AddColor(line, colorCodes, settings.UserNameColor);
  AddView(line, name);
  AddRepeated(line, ' ', NamePadding(StripColorCodes(name).Length));

  AddColor(line, colorCodes, settings.LocationColor);
  AddView(line, location);
  AddRepeated(line, ' ', LocationPadding(StripColorCodes(location).Length));

  AddColor(line, colorCodes, settings.GenderColor);
  uint8_t sex = UserSex(user);
  AddBytes(line, &sex, 1);
  AddRepeated(line, ' ', 5);

  AddColor(line, colorCodes, settings.LastOnColor);
  ShortString<8> lastCall = FormatLastCall(UserLastOn(user));
  AddBytes(line, lastCall.Chars, lastCall.Length);
  EndLine(file, line);
}

void WriteTail(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes, int32_t total) {
  ListLine line{};
  AddSeparator(line, settings, colorCodes);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.Footer1Color);
  AddText(line, "Total of ");
  AddColor(line, colorCodes, settings.TotalUsersColor);
  AddDecimal(line, total);
  AddColor(line, colorCodes, settings.Footer1Color);
  AddText(line, " users listed.");
  EndLine(file, line);

  AddColor(line, colorCodes, settings.Footer2Color);
  AddText(line, "Created by MUSTERLY v");
  AddText(line, VersionText);
  AddText(line, " ");
  AddText(line, CreditText);
  EndLine(file, line);
}
