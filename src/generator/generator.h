// The list generator `musterly`: reads MUSTERLY.CFG, the board's CONFIG.TG and
// USERS.DAT, and writes the user list file the board shows to its callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "host.h"
#include "settings.h"

// Places of the run-time error report in the board's files and the list,
// listed in the README. PlaceConfigOpen is no report's place: a CONFIG.TG that
// cannot be opened is the program's own message.
enum GeneratorPlace : uint32_t {
  PlaceConfigOpen = 0x00020000,
  PlaceConfigRead = 0x00020001,
  PlaceUsersOpen = 0x00030001,
  PlaceUsersRead = 0x00030002,
  PlaceListCreate = 0x00040001,
  PlaceListWrite = 0x00040002,
  PlaceListClose = 0x00040003,
};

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

// Turns seconds since 1970-01-01 00:00:00 into a date; 0 and below give the epoch.
DateParts SecondsToDate(int32_t seconds);
// The MM/DD/YY text of a last-call time.
ShortString<8> FormatLastCall(int32_t seconds);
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
// Writes value in decimal, no padding, into text; returns the number of characters.
size_t FormatDecimal(int32_t value, char (&text)[12]);
// Spaces behind a user name of this visible length (its characters 33..35 do not count).
size_t NamePadding(size_t visibleLength);
// Spaces behind a location of this visible length (a 31-character column).
size_t LocationPadding(size_t visibleLength);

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
// Loads CONFIG.TG from the settings' ConfigPath. A file that cannot be opened
// fails at PlaceConfigOpen, a short one (100) at PlaceConfigRead.
IoResult LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config, FileIdentity* identity = nullptr);
// Opens DataPath + "users.dat" for reading; failure ends the program with the report.
void OpenUsers(const BbsConfigRecord& config);
// True when the user file's byte position is at or beyond its size.
bool UsersAtEnd();
// Record k of the user file, read in place (valid until the next read); a short
// read ends the program with the report (100).
const UserRecord& ReadUser(int32_t k);
// Records k, k + 1, ... as far as the user file's buffer holds them whole
// (at least record k, read as ReadUser reads it), in place, and their number.
const UserRecord* ReadUsers(int32_t k, size_t& count);
// Closes the user file.
void CloseUsers();

// Lines 1 to 5 of the list: clear-screen line, heading, empty line, column titles, separator.
void WriteHead(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
               const BbsConfigRecord& config);
// One user line: name, location, sex and date of last call, padded into columns.
void WriteUserLine(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
                   const UserRecord& user);
// The colour codes of a user line's fields (name, location, sex, last call),
// made once for a run: C(field) of each, stored in a whole word.
struct UserLineCodes {
  uint8_t Bytes[4][4];  // '|' and the field's characters
  uint8_t Lengths[4];   // bytes of each that C(field) writes: 0 with colour codes off
};
UserLineCodes MakeUserLineCodes(const SettingsRecord& settings, bool colorCodes);
// Room a user line needs in the list file's buffer (more than it writes).
constexpr size_t UserLineRoom = 1024;
// Puts one user line together at out, which has UserLineRoom bytes of room;
// returns the end of the line.
uint8_t* PutUserLine(uint8_t* out, const UserLineCodes& codes, const UserRecord& user);
// The closing separator, the total line and the credit line.
void WriteTail(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes, int32_t total);

// Everything one run of the generator holds; one static instance (the buffers are large).
struct GeneratorState {
  SettingsRecord Settings;
  BbsConfigRecord BbsConfig;
  bool ColorCodes;   // colour codes on: UseColorCodes is exactly 'Y'
  UserLineCodes LineCodes;  // the user lines' colour codes
  int32_t Index;     // USERS.DAT records read so far
  int32_t Total;     // users listed
  ReadBuffer Users;  // USERS.DAT
  ReplaceFile List;  // the list file, renamed over the old one when complete
  // The files the list is made from, which it may never replace: MUSTERLY.CFG
  // and CONFIG.TG as they were read, USERS.DAT as found when the list begins.
  FileIdentity Inputs[3];
  size_t InputCount;
};

// The state of the run.
extern GeneratorState Generator;

// What musterly asks of the console: the normal screen at any size, no key
// input, no terminal needed; 255 for the interrupt key, 128 + n for signal n.
extern const ConsoleOptions GeneratorConsole;

// The whole program: returns the exit code (0 done, 1 no settings, 2 no CONFIG.TG).
int RunGenerator();
