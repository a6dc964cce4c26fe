// The list file: the heading, one padded line per user and the tail, laid out
// as the shared list layout says.
// Heading and tail lines are gathered in a small buffer and appended whole;
// user lines are put together in place in the list file's own buffer.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Reads behind a user text of up to 255 characters: block copies and the
// 16-byte marker scan both stop at 256 bytes.
constexpr size_t UserTextReach = 256;
static_assert(UserOffsets::UserName + 1 + UserTextReach <= sizeof(UserRecord));
static_assert(UserOffsets::Location + 1 + UserTextReach <= sizeof(UserRecord));
static_assert(3 + 256 + MaxPadding + 3 + 256 + MaxPadding + 3 + 1 + MaxPadding + 3 + 8 + 2 <= UserLineRoom);

uint8_t* PutUserText(uint8_t* out, TextView text) {
  for (size_t i = 0; i < text.Length; i += Block) std::memcpy(out + i, text.Chars + i, Block);
  return out + text.Length;
}

uint8_t* PutPadding(uint8_t* out, size_t count) {
  std::memset(out, ' ', MaxPadding);
  return out + (count < MaxPadding ? count : MaxPadding);
}

// Bit i set where byte i of the 16 at bytes is a code marker ('|' or '`').
uint32_t MarkerMaskPlain(const uint8_t* bytes) {
  uint32_t found = 0;
  for (uint32_t i = 0; i < Block; ++i) {
    found |= static_cast<uint32_t>(bytes[i] == '|' || bytes[i] == '`') << i;
  }
  return found;
}

#if defined(__SSE2__)
uint32_t MarkerMaskSse2(const uint8_t* bytes) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i bars = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('|'));
  const __m128i graves = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('`'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(bars, graves)));
}
constexpr uint32_t (*MarkerMask)(const uint8_t*) = MarkerMaskSse2;
#else
constexpr uint32_t (*MarkerMask)(const uint8_t*) = MarkerMaskPlain;
#endif

// The visible length, as StripColorCodes counts it: the markers of each
// 32 bytes come as a bit mask, walked lowest first. A marker drops itself and
// the two characters after it; markers among those characters are dropped
// with them, so they are masked off, here and at the start of the next 32
// bytes. Only the last code can reach past the end of the text: what it
// drops there is given back at the end.
template <uint32_t (*Mask)(const uint8_t*)>
[[gnu::always_inline]] inline size_t MeasureVisible(TextView text) {
  size_t dropped = 0;
  size_t resume = 0;  // the index behind the last code dropped
  for (size_t base = 0; base < text.Length; base += 2 * Block) {
    uint64_t found = Mask(text.Chars + base) | uint64_t(Mask(text.Chars + base + Block)) << Block;
    const size_t left = text.Length - base;
    if (left < 2 * Block) found &= (uint64_t(1) << left) - 1;
    if (resume > base) found &= ~uint64_t(0) << (resume - base);
    while (found != 0) {
      resume = base + static_cast<size_t>(std::countr_zero(found)) + 3;
      dropped += 3;
      found &= ~uint64_t(0) << (resume - base);  // resume - base is at most 34
    }
  }
  if (resume > text.Length) dropped -= resume - text.Length;
  return text.Length - dropped;
}

uint8_t* PutUserCode(uint8_t* out, const UserLineCodes& codes, size_t field) {
  std::memcpy(out, codes.Bytes[field], sizeof codes.Bytes[field]);
  return out + codes.Lengths[field];
}

// The days of the first block of four years from 1 March 1968, each with its
// "MM/DD/" text and its years since 1968, made once at compile time from the
// calendar conversion; every later block repeats them four years on.
struct BlockDay {
  char MonthDay[6];
  uint8_t Years;
};
constexpr struct BlockDays {
  BlockDay Days[BlockLength];
  constexpr BlockDays() : Days() {
    for (uint32_t i = 0; i < BlockLength; ++i) {
      const CalendarDay date = DayFromMarch1968ToDate(i);
      const char text[6] = {static_cast<char>('0' + date.Month / 10), static_cast<char>('0' + date.Month % 10), '/',
                            static_cast<char>('0' + date.Day / 10), static_cast<char>('0' + date.Day % 10), '/'};
      for (int k = 0; k < 6; ++k) Days[i].MonthDay[k] = text[k];
      Days[i].Years = static_cast<uint8_t>(date.Year - 1968);
    }
  }
} DaysOfBlock;

// Writes the MM/DD/YY text of a last call to out (room for 8); returns its
// length. Month and day have two digits, a leading zero when needed; the
// year is written without its first two characters (1996 -> "96"): every
// year a 32-bit time reaches has four digits.
size_t PutLastCall(uint8_t* out, int32_t seconds) {
  const uint32_t days = (seconds > 0 ? static_cast<uint32_t>(seconds) / 86400 : 0) + DaysFromMarch1968;
  const uint32_t block = days / BlockLength;
  const BlockDay& day = DaysOfBlock.Days[days % BlockLength];
  std::memcpy(out, day.MonthDay, 6);
  uint32_t year = 68 + 4 * block + day.Years;  // years since 1900
  if (year >= 100) year -= 100;
  out[6] = static_cast<uint8_t>('0' + year / 10);
  out[7] = static_cast<uint8_t>('0' + year % 10);
  return 8;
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

size_t VisibleLength(TextView text) { return MeasureVisible<MarkerMask>(text); }

size_t VisibleLengthPlain(TextView text) { return MeasureVisible<MarkerMaskPlain>(text); }

UserLineCodes MakeUserLineCodes(const SettingsRecord& settings, bool colorCodes) {
  const ColorCode* const fields[4] = {&settings.UserNameColor, &settings.LocationColor, &settings.GenderColor,
                                      &settings.LastOnColor};
  UserLineCodes codes{};
  for (size_t i = 0; i < 4; ++i) {
    codes.Bytes[i][0] = '|';
    std::memcpy(codes.Bytes[i] + 1, fields[i]->Chars, TextLength(*fields[i]));
    codes.Lengths[i] = static_cast<uint8_t>(colorCodes ? 1 + TextLength(*fields[i]) : 0);
  }
  return codes;
}

uint8_t* PutUserLine(uint8_t* out, const UserLineCodes& codes, const UserRecord& user) {
  TextView name = UserText(user, UserOffsets::UserName);
  TextView location = UserText(user, UserOffsets::Location);

  out = PutUserCode(out, codes, 0);
  out = PutUserText(out, name);
  out = PutPadding(out, NamePadding(MeasureVisible<MarkerMask>(name)));

  out = PutUserCode(out, codes, 1);
  out = PutUserText(out, location);
  out = PutPadding(out, LocationPadding(MeasureVisible<MarkerMask>(location)));

  out = PutUserCode(out, codes, 2);
  *out++ = UserSex(user);
  out = PutPadding(out, SexPadding);

  out = PutUserCode(out, codes, 3);
  out += PutLastCall(out, UserLastOn(user));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

void WriteUserLine(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
                   const UserRecord& user) {
  uint8_t* start;
  CheckIo(ReserveReplace(file, UserLineRoom, start), PlaceListWrite);
  const UserLineCodes codes = MakeUserLineCodes(settings, colorCodes);
  ConfirmReplace(file, static_cast<size_t>(PutUserLine(start, codes, user) - start));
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
