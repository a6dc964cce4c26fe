// The list generator `musterly`: reads MUSTERLY.CFG, the board's CONFIG.TG and
// USERS.DAT, and writes the user list file the board shows to its callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "host.h"
#include "settings.h"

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

// Turns seconds since 1970-01-01 00:00:00 into a date; 0 and below give the epoch.
DateParts SecondsToDate(int32_t seconds);
// The MM/DD/YY text of a last-call time.
ShortString<8> FormatLastCall(int32_t seconds);
// The visible form of a text: each '|' or '`' is dropped with the two bytes after it.
ShortString<255> StripColorCodes(TextView text);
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
// Loads CONFIG.TG from the settings' ConfigPath; false when it cannot be opened.
// A short file ends the program with the run-time error report (100).
bool LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config);
// Opens DataPath + "users.dat" for reading; failure ends the program with the report.
void OpenUsers(const BbsConfigRecord& config);
// True when the user file's byte position is at or beyond its size.
bool UsersAtEnd();
// Record k of the user file, read in place (valid until the next read); a short
// read ends the program with the report (100).
const UserRecord& ReadUser(int32_t k);
// Closes the user file.
void CloseUsers();

// Lines 1 to 5 of the list: clear-screen line, heading, empty line, column titles, separator.
void WriteHead(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
               const BbsConfigRecord& config);
// One user line: name, location, sex and date of last call, padded into columns.
void WriteUserLine(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
                   const UserRecord& user);
// The closing separator, the total line and the credit line.
void WriteTail(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes, int32_t total);

// The decimal text of the record index last shown on the screen.
struct ProgressText {
  char Digits[11];
  size_t Length;  // 0 before the first record
};

// Everything one run of the generator holds; one static instance (the buffers are large).
struct GeneratorState {
  SettingsRecord Settings;
  BbsConfigRecord BbsConfig;
  bool ColorCodes;   // colour codes on: UseColorCodes is exactly 'Y'
  int32_t Index;     // USERS.DAT records read so far
  int32_t Total;     // users listed
  ProgressText Progress;
  ReadBuffer Users;  // USERS.DAT
  ReplaceFile List;  // the list file, renamed over the old one when complete
};

// The state of the run.
extern GeneratorState Generator;

// What musterly asks of the console: the normal screen at any size, no key
// input, no terminal needed; 255 for the interrupt key, 128 + n for signal n.
extern const ConsoleOptions GeneratorConsole;

// The whole program: returns the exit code (0 done, 1 no settings, 2 no CONFIG.TG).
int RunGenerator();
