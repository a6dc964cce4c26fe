// What the programs share about the list and the board, with no I/O and no
// console: the record layouts of CONFIG.TG and USERS.DAT, the names of the
// board's files, the calendar of the last-call dates, the pipe-code rules
// and the list file's layout (its texts, columns and padding). The generator
// writes the list by it, the editor's preview imitates it, the viewer lays it
// out and the sample writer makes a board by it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "settingsrecord.h"

// ---- The board's records -------------------------------------------------

// CONFIG.TG: one raw record of 7076 bytes, read from byte 0.
struct BbsConfigRecord {
  uint8_t Bytes[7076];
};

// USERS.DAT: fixed raw records of 694 bytes; record k starts at byte 694 * k.
struct UserRecord {
  uint8_t Bytes[694];
};

static_assert(sizeof(BbsConfigRecord) == 7076);
static_assert(sizeof(UserRecord) == 694);

// Byte offsets of the CONFIG.TG fields the generator reads (all short strings).
struct BbsConfigOffsets {
  static constexpr size_t DataPath = 2;    // folder of USERS.DAT, a prefix ending in '\'
  static constexpr size_t ListPath = 82;   // folder the list file is written to
  static constexpr size_t BbsName = 1004;  // the board's name for the list heading
};

// Byte offsets of the USERS.DAT fields the generator reads.
struct UserOffsets {
  static constexpr size_t UserName = 0;       // short string, may carry colour codes
  static constexpr size_t Location = 105;     // short string, may carry colour codes
  static constexpr size_t LastOn = 210;       // int32 little-endian, seconds since 1970
  static constexpr size_t Sex = 241;          // one byte
  static constexpr size_t StatusFlags = 457;  // one byte; mask 0x02 = left out of the list
};

// A text read with its length byte as stored (0..255) can never reach past its record.
static_assert(BbsConfigOffsets::DataPath + 256 <= sizeof(BbsConfigRecord));
static_assert(BbsConfigOffsets::ListPath + 256 <= sizeof(BbsConfigRecord));
static_assert(BbsConfigOffsets::BbsName + 256 <= sizeof(BbsConfigRecord));
static_assert(UserOffsets::UserName + 256 <= sizeof(UserRecord));
static_assert(UserOffsets::Location + 256 <= sizeof(UserRecord));
static_assert(UserOffsets::LastOn + 4 <= sizeof(UserRecord));

// Status flag of a user who is read but not listed.
constexpr uint8_t ExcludedUserFlag = 0x02;

// Single-byte characters inside a record or buffer, not owned.
struct TextView {
  const uint8_t* Chars;
  size_t Length;
};

// The short string of CONFIG.TG at offset, its length byte used as stored.
inline TextView BbsText(const BbsConfigRecord& config, size_t offset) {
  return TextView{config.Bytes + offset + 1, config.Bytes[offset]};
}
// The short string of a user record at offset, its length byte used as stored.
inline TextView UserText(const UserRecord& user, size_t offset) {
  return TextView{user.Bytes + offset + 1, user.Bytes[offset]};
}
// The user's time of last call in seconds since 1970-01-01 00:00:00.
inline int32_t UserLastOn(const UserRecord& user) {
  const uint8_t* b = user.Bytes + UserOffsets::LastOn;
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}
// The user's sex byte.
inline uint8_t UserSex(const UserRecord& user) { return user.Bytes[UserOffsets::Sex]; }
// True when the user's status flags leave the user out of the list.
inline bool IsExcludedUser(const UserRecord& user) {
  return (user.Bytes[UserOffsets::StatusFlags] & ExcludedUserFlag) != 0;
}

// ---- The calendar ---------------------------------------------------------

// A calendar date and time of day.
struct DateParts {
  uint16_t Year;
  uint16_t Month;   // 1..12
  uint16_t Day;     // 1..31
  uint16_t Hour;    // 0..23
  uint16_t Minute;  // 0..59
  uint16_t Second;  // 0..59
};

// A calendar day.
struct CalendarDay {
  uint32_t Year;
  uint32_t Month;  // 1..12
  uint32_t Day;    // 1..31
};

// Days from 1 March 1968 to 1 January 1970.
constexpr uint32_t DaysFromMarch1968 = 365 + 306;
// Days in a block of four years.
constexpr uint32_t BlockLength = 4 * 365 + 1;

// The date of a day counted from 1 March 1968 (day 0); every fourth year is a
// leap year, which over the range of a 32-bit time is the calendar. No loop:
// each block of four years from 1 March ends with its leap day, so the year in
// the block is the day in it divided by 365 (3 for the leap day itself), and
// in a year begun in March, month m (0 for March) begins on its day
// (153 m + 2) / 5.
constexpr CalendarDay DayFromMarch1968ToDate(uint32_t fromMarch1968) {
  const uint32_t block = fromMarch1968 / BlockLength;
  const uint32_t inBlock = fromMarch1968 % BlockLength;
  const uint32_t year = (inBlock - inBlock / (BlockLength - 1)) / 365;
  const uint32_t inYear = inBlock - 365 * year;
  const uint32_t month = (5 * inYear + 2) / 153;
  CalendarDay date{};
  date.Day = inYear - (153 * month + 2) / 5 + 1;
  date.Month = month < 10 ? month + 3 : month - 9;
  date.Year = 1968 + 4 * block + year + (date.Month <= 2 ? 1 : 0);
  return date;
}

// The date of a day counted from 1970-01-01 (day 0) up to 24855, the last a
// 32-bit time reaches.
constexpr CalendarDay DayToDate(uint32_t days) { return DayFromMarch1968ToDate(days + DaysFromMarch1968); }

// Writes the MM/DD/YY text of a last call to out (room for 8); returns its length.
size_t PutLastCall(uint8_t* out, int32_t seconds);
// Turns seconds since 1970-01-01 00:00:00 into a date; 0 and below give the epoch.
DateParts SecondsToDate(int32_t seconds);
// The MM/DD/YY text of a last-call time.
ShortString<8> FormatLastCall(int32_t seconds);
// ---- Pipe colour codes ----------------------------------------------------

// The visible form of a text: each '|' or '`' is dropped with the two bytes after it.
ShortString<255> StripColorCodes(TextView text);
// The length of StripColorCodes(text), found in one pass over whole 16-byte
// blocks: the bytes behind the text up to the next multiple of 16 must be
// readable (as they are behind a user text inside its record). Marker
// positions come from a 16-byte compare (SSE2 where the machine has it).
size_t VisibleLength(TextView text);
// The same with the marker positions found byte by byte, as on machines
// without SSE2.
size_t VisibleLengthPlain(TextView text);

// Where WriteColoredTo sends the plain pieces of a text and the colour changes
// its codes make. Context is passed back to each call.
struct ColorTarget {
  void (*PutText)(void* context, const char* text, size_t length);
  void (*SetForeground)(void* context, int color);
  void (*SetBackground)(void* context, int color);
  void* Context;
};

// Sends text to target obeying its pipe colour codes: a bar and the (at most)
// two characters after it are never shown; |00-|15 set the foreground and
// |16-|23 the background (the number minus 16); any other code does nothing.
void WriteColoredTo(const ColorTarget& target, const char* text, size_t length);

// Bit i set where byte i of the first count (at most 64) is a bar. From 16
// bytes on, the last block is read ending at the last byte, over bytes read
// already, so only a shorter text is looked at byte by byte.
inline uint64_t BarMask(const char* bytes, size_t count) {
  uint64_t found = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i bar = _mm_set1_epi8('|');
  for (; i + 16 <= count; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    found |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, bar)))) << i;
  }
  if (i < count && count >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count - 16));
    return found | uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, bar)))) << (count - 16);
  }
#endif
  for (; i < count; ++i) found |= uint64_t(bytes[i] == '|') << i;
  return found;
}

// WriteColoredTo's walk for a caller whose target the compiler sees: plain(text,
// length) for each piece shown, code(number) for each colour code 00-23 in
// turn; either returns false to end the walk there. The bars of each 64
// bytes come as a bit mask, walked lowest first; a code's own two characters
// are passed over, bars among them too.
template <typename Plain, typename Code>
inline void ForEachColoredPiece(const char* text, size_t length, Plain&& plain, Code&& code) {
  size_t position = 0;
  for (size_t base = 0; base < length; base += 64) {
    const size_t count = length - base < 64 ? length - base : 64;
    uint64_t found = BarMask(text + base, count);
    if (position > base) found &= position - base >= 64 ? 0 : ~uint64_t(0) << (position - base);
    while (found != 0) {
      const size_t bar = base + static_cast<size_t>(std::countr_zero(found));
      if (bar > position && !plain(text + position, bar - position)) return;
      // The code is the two characters after the bar, or what is left of
      // the text; it may itself hold a bar.
      if (length - bar > 2) {
        const unsigned tens = static_cast<unsigned char>(text[bar + 1]) - unsigned{'0'};
        const unsigned ones = static_cast<unsigned char>(text[bar + 2]) - unsigned{'0'};
        if (tens <= 9 && ones <= 9 && tens * 10 + ones <= 23 && !code(static_cast<int>(tens * 10 + ones))) return;
        position = bar + 3;
      } else {
        position = length;
      }
      found = position - base >= 64 ? 0 : found & ~uint64_t(0) << (position - base);
    }
  }
  if (length > position) (void)plain(text + position, length - position);
}

// ---- The list's layout ---------------------------------------------------

// The length of a constant text, usable in constant expressions.
constexpr size_t ConstantLength(const char* text) { return std::char_traits<char>::length(text); }

// Line 1 of the list when colour codes and the clear-screen switch are on.
constexpr const char* ClearScreenCode = "~SC";
// Line 2: this text, then the board's name.
constexpr const char* HeadingText = "Complete Listing of Users on ";
// Separator lines: this many copies of the separator byte (one short of a
// screen row, so a line never wraps).
constexpr size_t SeparatorLength = 79;
// The total line: TotalLead, the total in decimal, TotalTail.
constexpr const char* TotalLead = "Total of ";
constexpr const char* TotalTail = " users listed.";
// The last line: these pieces one after the other.
constexpr const char* CreditPieces[] = {"Created by MUSTERLY v", VersionText, " ", CreditText};

// One column of the list: its title on line 4 and its part of every user line.
struct ListColumn {
  const char* Title;
  size_t TitleWidth;  // the title padded with spaces to this width
  size_t UserWidth;   // the width a user line gives the column
  ColorCode SettingsRecord::* Color;
};

enum ListColumnIndex : size_t { ColumnUserName, ColumnLocation, ColumnSex, ColumnLastCall, ColumnCount };

// The location is one column wider on user lines than its title, so a user's
// sex and date stand one column right of their titles.
constexpr ListColumn ListColumns[ColumnCount] = {
    {"User Name", 34, 34, &SettingsRecord::UserNameColor},
    {"Calling From", 30, 31, &SettingsRecord::LocationColor},
    {"Sex", 6, 6, &SettingsRecord::GenderColor},     // the sex byte and its padding
    {"Last Call", 9, 8, &SettingsRecord::LastOnColor},  // MM/DD/YY
};

// Spaces behind a column's title.
constexpr size_t TitlePadding(const ListColumn& column) { return column.TitleWidth - ConstantLength(column.Title); }
// 1-based screen column where column index's title starts.
constexpr int TitleStart(size_t index) {
  size_t start = 1;
  for (size_t i = 0; i < index; ++i) start += ListColumns[i].TitleWidth;
  return static_cast<int>(start);
}
// 1-based screen column where column index starts on a user line.
constexpr int UserStart(size_t index) {
  size_t start = 1;
  for (size_t i = 0; i < index; ++i) start += ListColumns[i].UserWidth;
  return static_cast<int>(start);
}

// A user name's visible characters 33 to 35 do not count towards its column:
// names of up to 32 fill it, longer ones still get a space or two.
constexpr size_t NameUncountedFirst = 33;
constexpr size_t NameUncountedLast = 35;
// The visible length of a user name as its column counts it.
constexpr size_t CountedNameLength(size_t visible) {
  if (visible < NameUncountedFirst) return visible;
  if (visible <= NameUncountedLast) return NameUncountedFirst - 1;
  return visible - (NameUncountedLast - NameUncountedFirst + 1);
}

// The preview's sample values: a one-user list on a board of this name.
constexpr const char* PreviewBbsName = "Your BBS";
constexpr const char* SampleName = "Sample User";
constexpr const char* SampleLocation = "Anytown, ST";
constexpr const char* SampleSex = "M";  // one byte
constexpr const char* SampleLastCall = ReleaseDateText;  // the sample user called on the release day
constexpr const char* PreviewTotal = "1";

// Where the preview differs from lines 2 to 9 of the list for that board:
// - the sample location is padded to its title's width only, and the columns
//   it lacks stand in front of the sex, in the sex's colour;
constexpr size_t PreviewLocationWidth = ListColumns[ColumnLocation].TitleWidth;
// - the first characters of TotalTail (its space) take the total's colour;
constexpr size_t PreviewTotalSpill = 1;
// - its separators are written directly, never taken as colour codes, and it
//   has no clear-screen line.

// Every title fits its width.
constexpr bool TitlesFit() {
  for (const ListColumn& column : ListColumns) {
    if (ConstantLength(column.Title) > column.TitleWidth) return false;
  }
  return true;
}
static_assert(TitlesFit());
// Titles and the sample line end before column 80, so the preview never wraps.
static_assert(TitleStart(ColumnCount) <= 80 && UserStart(ColumnCount) <= 80);
static_assert(PreviewLocationWidth <= ListColumns[ColumnLocation].UserWidth);
static_assert(ConstantLength(SampleName) < NameUncountedFirst);
static_assert(ConstantLength(SampleLocation) <= PreviewLocationWidth);
static_assert(ConstantLength(SampleSex) == 1);

// Writes value in decimal, no padding, into text; returns the number of characters.
size_t FormatDecimal(int32_t value, char (&text)[12]);
// Spaces behind a user name of this visible length (its characters 33..35 do not count).
size_t NamePadding(size_t visibleLength);
// Spaces behind a location of this visible length (a 31-character column).
size_t LocationPadding(size_t visibleLength);

// ---- The board's file names ----------------------------------------------

// What a failure line tells a sysop whose CONFIG.TG is not where MUSTERLY.CFG says.
constexpr const char* ConfigFolderHint = "set the folder of CONFIG.TG with musterly-config (item A)";

// Room for a folder prefix (up to 255 bytes) followed by a file name (up to 255).
constexpr size_t JoinedNameCapacity = 512;
// Joins a folder prefix and a file name into name and returns the whole length;
// the host cuts the DOS name to its first 79 characters when it opens it.
size_t JoinDosName(TextView folder, TextView file, char (&name)[JoinedNameCapacity]);

// The DOS names of CONFIG.TG (ConfigPath + "config.tg") and USERS.DAT
// (DataPath + "users.dat"); each returns the name's length.
size_t ConfigFileDosName(const SettingsRecord& settings, char (&name)[JoinedNameCapacity]);
size_t UsersFileDosName(const BbsConfigRecord& config, char (&name)[JoinedNameCapacity]);
// The list file's DOS name: CONFIG.TG's ListPath followed by the settings' OutputFile.
size_t ListFileDosName(const BbsConfigRecord& config, const SettingsRecord& settings,
                       char (&name)[JoinedNameCapacity]);
