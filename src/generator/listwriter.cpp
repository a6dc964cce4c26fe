// The list file's layout: the heading, one padded line per user and the tail.
// Heading and tail lines are gathered in a small buffer and appended whole;
// user lines are put together in place in the list file's own buffer.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generator.h"

namespace {

constexpr size_t SeparatorWidth = 79;
constexpr size_t NameColumn = 34;
constexpr size_t LocationColumn = 31;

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

// The visible length, as StripColorCodes counts it: each block's markers
// come as a bit mask, walked lowest first. A marker drops itself and the two
// characters after it (fewer at the end of the text); markers among those
// characters are dropped with them, so they are masked off, here and at the
// start of the next block.
template <uint32_t (*Mask)(const uint8_t*)>
size_t MeasureVisible(TextView text) {
  size_t dropped = 0;
  size_t resume = 0;  // the index behind the last code dropped
  for (size_t base = 0; base < text.Length; base += Block) {
    uint32_t found = Mask(text.Chars + base);
    const size_t left = text.Length - base;
    if (left < Block) found &= (uint32_t(1) << left) - 1;
    if (resume > base) found &= ~uint32_t(0) << (resume - base);
    while (found != 0) {
      const size_t at = base + static_cast<size_t>(std::countr_zero(found));
      resume = at + 3;
      dropped += (resume < text.Length ? resume : text.Length) - at;
      found &= ~uint32_t(0) << (resume - base);  // resume - base is at most 18
    }
  }
  return text.Length - dropped;
}

uint8_t* PutUserColor(uint8_t* out, bool colorCodes, const ColorCode& field) {
  if (!colorCodes) return out;
  out[0] = '|';
  out[1] = field.Chars[0];
  out[2] = field.Chars[1];
  return out + 1 + TextLength(field);
}

// The two decimal digits of each number 0..99.
constexpr struct DigitPairs {
  char Pairs[100][2];
  constexpr DigitPairs() : Pairs() {
    for (int i = 0; i < 100; ++i) {
      Pairs[i][0] = static_cast<char>('0' + i / 10);
      Pairs[i][1] = static_cast<char>('0' + i % 10);
    }
  }
} Digits;

// Writes the MM/DD/YY text of a last call to out (room for 8); returns its length.
// Month and day have two digits, a leading zero when needed; the year is
// written without its first two characters (1996 -> "96"): every year a
// 32-bit time reaches has four digits.
size_t PutLastCall(uint8_t* out, int32_t seconds) {
  const CalendarDay date = DayToDate(seconds > 0 ? static_cast<uint32_t>(seconds) / 86400 : 0);
  std::memcpy(out, Digits.Pairs[date.Month], 2);
  out[2] = '/';
  std::memcpy(out + 3, Digits.Pairs[date.Day], 2);
  out[5] = '/';
  std::memcpy(out + 6, Digits.Pairs[date.Year % 100], 2);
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

size_t VisibleLength(TextView text) { return MeasureVisible<MarkerMask>(text); }

size_t VisibleLengthPlain(TextView text) { return MeasureVisible<MarkerMaskPlain>(text); }

uint8_t* PutUserLine(uint8_t* out, const SettingsRecord& settings, bool colorCodes, const UserRecord& user) {
  TextView name = UserText(user, UserOffsets::UserName);
  TextView location = UserText(user, UserOffsets::Location);

  out = PutUserColor(out, colorCodes, settings.UserNameColor);
  out = PutUserText(out, name);
  out = PutPadding(out, NamePadding(VisibleLength(name)));

  out = PutUserColor(out, colorCodes, settings.LocationColor);
  out = PutUserText(out, location);
  out = PutPadding(out, LocationPadding(VisibleLength(location)));

  out = PutUserColor(out, colorCodes, settings.GenderColor);
  *out++ = UserSex(user);
  out = PutPadding(out, 5);

  out = PutUserColor(out, colorCodes, settings.LastOnColor);
  out += PutLastCall(out, UserLastOn(user));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

void WriteUserLine(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
                   const UserRecord& user) {
  int result;
  uint8_t* const start = ReserveReplace(file, UserLineRoom, result);
  CheckIo(result, PlaceListWrite);
  ConfirmReplace(file, static_cast<size_t>(PutUserLine(start, settings, colorCodes, user) - start));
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
