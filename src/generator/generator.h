// The list generator `musterly`: reads MUSTERLY.CFG, the board's CONFIG.TG and
// USERS.DAT, and writes the user list file the board shows to its callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "host.h"
#include "list.h"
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

// Loads CONFIG.TG from the settings' ConfigPath. A file that cannot be opened
// fails at PlaceConfigOpen, a short one (100) at PlaceConfigRead.
IoResult LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config, FileIdentity* identity = nullptr);
// Opens DataPath + "users.dat" for reading; failure ends the program with the report.
void OpenUsers(const BbsConfigRecord& config);
// Opens it the same way; false when it cannot be, with the failure cleared
// again, as if the open had never been tried (OpenUsers then reports it).
bool TryOpenUsers(const BbsConfigRecord& config);
// True when the user file's byte position is at or beyond its size.
bool UsersAtEnd();
// Record k of the user file (positioned to explicitly) and those behind it
// that the user file's buffer holds whole, read in place (valid until the
// next read), at least one; count is their number. A short read ends the
// program with the report (100).
const UserRecord* ReadUser(int32_t k, size_t& count);
// Closes the user file.
void CloseUsers();

// Lines 1 to 5 of the list: clear-screen line, heading, empty line, column titles, separator.
void WriteHead(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
               const BbsConfigRecord& config);
// The colour codes of a user line's fields (name, location, sex, last call),
// made once for a run: C(field) of each, stored in a whole word.
struct UserLineCodes {
  uint8_t Bytes[ColumnCount][4];  // per column of ListColumns: '|' and its colour field's characters
  uint8_t Lengths[ColumnCount];   // bytes of each that C(field) writes: 0 with colour codes off
};
UserLineCodes MakeUserLineCodes(const SettingsRecord& settings, bool colorCodes);
// Room a user line needs in the list file's buffer (more than it writes).
constexpr size_t UserLineRoom = 1024;
// One user line (name, location, sex and date of last call, padded into
// columns), put together at out, which has UserLineRoom bytes of room in the
// list file's buffer; returns the end of the line.
uint8_t* WriteUserLine(uint8_t* out, const UserLineCodes& codes, const UserRecord& user);
// The closing separator, the total line and the credit line.
void WriteTail(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes, int32_t total);

// Everything one run of the generator holds; one static instance (the buffers are large).
// The small fields first and the files' buffers last, so a run touches few pages.
struct GeneratorState {
  bool ColorCodes;   // colour codes on: UseColorCodes is exactly 'Y'
  UserLineCodes LineCodes;  // the user lines' colour codes
  int32_t Index;     // USERS.DAT records read so far
  int32_t Total;     // users listed
  // The files the list is made from, which it may never replace: MUSTERLY.CFG
  // and CONFIG.TG as they were read, USERS.DAT as found when the list begins.
  FileIdentity Inputs[3];
  size_t InputCount;
  SettingsRecord Settings;
  BbsConfigRecord BbsConfig;
  ReadBuffer Users;  // USERS.DAT
  ReplaceFile List;  // the list file, renamed over the old one when complete
};

// The state of the run.
extern GeneratorState Generator;

// What musterly asks of the console: the normal screen at any size, no key
// input, no terminal needed; 255 for the interrupt key, 128 + n for signal n.
extern const ConsoleOptions GeneratorConsole;

// Exit codes of a run that cannot begin, after its error screen: MUSTERLY.CFG
// or CONFIG.TG cannot be opened. Any later failure ends with its DOS error.
constexpr int NoSettingsExitCode = 1;
constexpr int NoBbsConfigExitCode = 2;

// The whole program: returns the exit code (0 done, NoSettingsExitCode,
// NoBbsConfigExitCode).
int RunGenerator();
