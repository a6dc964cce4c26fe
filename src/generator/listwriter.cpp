// The list file: the heading, one padded line per user and the tail, laid out
// as the shared list layout says.
// Heading and tail lines are gathered in a small buffer and appended whole;
// user lines are put together in place in the list file's own buffer.
#include <bit>
#include <cstring>

#include "generator.h"
#include "layout.h"

namespace {

constexpr size_t SeparatorWidth = SeparatorLength;
constexpr size_t NameColumn = ListColumns[ColumnUserName].UserWidth;
constexpr size_t LocationColumn = ListColumns[ColumnLocation].UserWidth;
constexpr size_t SexPadding = ListColumns[ColumnSex].UserWidth - 1;  // behind the one sex byte

// A heading or tail line being put together. The longest (a heading with a
// 255-byte board name) stays well below the capacity.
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

// User lines are the bulk of the list: they are put together in place in the
// list file's buffer through a moving pointer, their pieces moved in
// fixed-size blocks that compile to a few register moves instead of library
// calls. A block move may write past the piece (the room reserved is more than
// the longest line needs) and read up to a block past the end of a user text
// (still inside the record, as the asserts show); the pointer moves by the
// piece's own bytes only.
constexpr size_t Block = 16;
constexpr size_t MaxPadding = 48;  // at least the widest column, a whole number of blocks
static_assert(MaxPadding >= NameColumn && MaxPadding >= LocationColumn && MaxPadding % Block == 0);
// Reads behind a user text of up to 255 characters: block copies reach 256
// bytes, 8-byte word scans 255 + 7.
constexpr size_t UserTextReach = 256 > 255 + 7 ? 256 : 255 + 7;
static_assert(UserOffsets::UserName + 1 + UserTextReach <= sizeof(UserRecord));
static_assert(UserOffsets::Location + 1 + UserTextReach <= sizeof(UserRecord));
// Room reserved for one user line: colour codes, texts, paddings, date, CR LF.
constexpr size_t UserLineRoom = 1024;
static_assert(3 + 256 + MaxPadding + 3 + 256 + MaxPadding + 3 + 1 + MaxPadding + 3 + 8 + 2 <= UserLineRoom);

uint8_t* PutUserText(uint8_t* out, TextView text) {
  for (size_t i = 0; i < text.Length; i += Block) std::memcpy(out + i, text.Chars + i, Block);
  return out + text.Length;
}

uint8_t* PutPadding(uint8_t* out, size_t count) {
  std::memset(out, ' ', MaxPadding);
  return out + (count < MaxPadding ? count : MaxPadding);
}

// The index of the first code marker ('|' or '`') of a user text at or after
// from, or the text's length when there is none. The text is read in whole
// 8-byte words, which may reach up to 7 bytes past its end (still inside the
// record, as asserted above); matches behind the text are masked off.
size_t FindCodeMarker(TextView text, size_t from) {
  static_assert(std::endian::native == std::endian::little, "byte k of a word is bits 8k..8k+7");
  constexpr uint64_t Ones = 0x0101010101010101ULL;
  constexpr uint64_t Highs = 0x8080808080808080ULL;
  for (size_t i = from; i < text.Length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text.Chars + i, sizeof word);
    // A byte of x is zero where the word holds the marker; (x - Ones) & ~x
    // sets the high bit of the lowest such byte (and perhaps of bytes above
    // it, never below), so the lowest bit set marks the first match.
    uint64_t bar = word ^ (Ones * '|');
    uint64_t grave = word ^ (Ones * '`');
    uint64_t found = (((bar - Ones) & ~bar) | ((grave - Ones) & ~grave)) & Highs;
    size_t left = text.Length - i;
    if (left < 8) found &= (uint64_t(1) << (8 * left)) - 1;
    if (found != 0) return i + static_cast<size_t>(std::countr_zero(found)) / 8;
  }
  return text.Length;
}

// The length StripColorCodes(text) has, for a user text (which has room
// behind it for word reads): the stretches between markers are found a word
// at a time, and each marker drops itself and the two characters after it.
size_t UserTextVisibleLength(TextView text) {
  size_t visible = 0;
  size_t i = 0;
  while (i < text.Length) {
    size_t marker = FindCodeMarker(text, i);
    visible += marker - i;
    i = marker + 3;  // the marker and the two characters of its code
  }
  return visible;
}

uint8_t* PutUserColor(uint8_t* out, bool colorCodes, const ColorCode& field) {
  if (!colorCodes) return out;
  out[0] = '|';
  out[1] = field.Chars[0];
  out[2] = field.Chars[1];
  return out + 1 + TextLength(field);
}

// Writes the MM/DD/YY text of a last call to out (room for 8); returns its length.
size_t PutLastCall(uint8_t* out, int32_t seconds) {
  DateParts date = SecondsToDate(seconds);
  // Month and day are at most 31: two digits, a leading zero when needed.
  out[0] = static_cast<uint8_t>('0' + date.Month / 10);
  out[1] = static_cast<uint8_t>('0' + date.Month % 10);
  out[2] = '/';
  out[3] = static_cast<uint8_t>('0' + date.Day / 10);
  out[4] = static_cast<uint8_t>('0' + date.Day % 10);
  out[5] = '/';
  // The year in decimal without its first two characters (1996 -> "96");
  // every year a 32-bit time reaches has four digits.
  if (date.Year >= 1000 && date.Year <= 9999) {
    out[6] = static_cast<uint8_t>('0' + date.Year / 10 % 10);
    out[7] = static_cast<uint8_t>('0' + date.Year % 10);
    return 8;
  }
  char year[12];
  size_t count = FormatDecimal(date.Year, year);
  size_t length = 6;
  for (size_t i = 2; i < count && length < 8; ++i) out[length++] = static_cast<uint8_t>(year[i]);
  return length;
}

// Ends the line with CR LF and appends it to the list file.
void EndLine(ReplaceFile& file, ListLine& line) {
  line.Bytes[line.Count++] = '\r';
  line.Bytes[line.Count++] = '\n';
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
  ShortString<8> text;
  text.Length = static_cast<uint8_t>(PutLastCall(text.Chars, seconds));
  return text;
}

ShortString<255> StripColorCodes(TextView text) {
  ShortString<255> visible;  // only the characters it counts are written
  visible.Length = 0;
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
  size_t counted = CountedNameLength(visibleLength);
  return counted >= NameColumn ? 0 : NameColumn - counted;
}

size_t LocationPadding(size_t visibleLength) {
  return visibleLength >= LocationColumn ? 0 : LocationColumn - visibleLength;
}

void WriteHead(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
               const BbsConfigRecord& config) {
  ListLine line{};
  if (colorCodes && IsYes(settings.ClearScreenMci)) AddText(line, ClearScreenCode);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.HeaderColor);
  AddText(line, HeadingText);
  AddColor(line, colorCodes, settings.BbsNameColor);
  AddView(line, BbsText(config, BbsConfigOffsets::BbsName));
  EndLine(file, line);

  EndLine(file, line);

  for (const ListColumn& column : ListColumns) {
    AddColor(line, colorCodes, settings.*(column.Color));
    AddText(line, column.Title);
    AddRepeated(line, ' ', TitlePadding(column));
  }
  EndLine(file, line);

  AddSeparator(line, settings, colorCodes);
  EndLine(file, line);
}

void WriteUserLine(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
                   const UserRecord& user) {
  uint8_t* start;
  CheckIo(ReserveReplace(file, UserLineRoom, start), PlaceListWrite);
  TextView name = UserText(user, UserOffsets::UserName);
  TextView location = UserText(user, UserOffsets::Location);

  uint8_t* out = PutUserColor(start, colorCodes, settings.UserNameColor);
  out = PutUserText(out, name);
  out = PutPadding(out, NamePadding(UserTextVisibleLength(name)));

  out = PutUserColor(out, colorCodes, settings.LocationColor);
  out = PutUserText(out, location);
  out = PutPadding(out, LocationPadding(UserTextVisibleLength(location)));

  out = PutUserColor(out, colorCodes, settings.GenderColor);
  *out++ = UserSex(user);
  out = PutPadding(out, SexPadding);

  out = PutUserColor(out, colorCodes, settings.LastOnColor);
  out += PutLastCall(out, UserLastOn(user));
  *out++ = '\r';
  *out++ = '\n';
  ConfirmReplace(file, static_cast<size_t>(out - start));
}

void WriteTail(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes, int32_t total) {
  ListLine line{};
  AddSeparator(line, settings, colorCodes);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.Footer1Color);
  AddText(line, TotalLead);
  AddColor(line, colorCodes, settings.TotalUsersColor);
  AddDecimal(line, total);
  AddColor(line, colorCodes, settings.Footer1Color);
  AddText(line, TotalTail);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.Footer2Color);
  for (const char* piece : CreditPieces) AddText(line, piece);
  EndLine(file, line);
}
