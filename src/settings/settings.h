// The settings record shared by both programs: its 87-byte layout in
// MUSTERLY.CFG, its defaults and its file operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host.h"

// A text stored as one length byte followed by Capacity character bytes
// (code page 437), exactly as on disk.
template <size_t Capacity>
struct ShortString {
  uint8_t Length;
  uint8_t Chars[Capacity];
};

// The number of significant characters: a length byte beyond the field's
// capacity is read as the capacity, never past the field.
template <size_t Capacity>
constexpr size_t TextLength(const ShortString<Capacity>& text) {
  return text.Length < Capacity ? text.Length : Capacity;
}

// Stores a text, cut to the capacity; the bytes behind it are left alone.
template <size_t Capacity>
void StoreText(ShortString<Capacity>& field, const void* text, size_t length) {
  if (length > Capacity) length = Capacity;
  field.Length = static_cast<uint8_t>(length);
  std::memcpy(field.Chars, text, length);
}

// Stores a zero-terminated text.
template <size_t Capacity>
void StoreText(ShortString<Capacity>& field, const char* text) {
  StoreText(field, text, std::strlen(text));
}

using ColorCode = ShortString<2>;

// MUSTERLY.CFG: one record from byte 0, 87 bytes, no gaps.
struct SettingsRecord {
  ShortString<40> ConfigPath;   // 0: directory of CONFIG.TG, a prefix ending in '\'
  ColorCode HeaderColor;        // 41
  ColorCode BbsNameColor;       // 44
  ColorCode SeparatorColor;     // 47
  ColorCode UserNameColor;      // 50
  ColorCode LocationColor;      // 53
  ColorCode GenderColor;        // 56
  ColorCode LastOnColor;        // 59
  ColorCode Footer1Color;       // 62
  ColorCode Footer2Color;       // 65
  ColorCode TotalUsersColor;    // 68
  ShortString<12> OutputFile;   // 71: the list file's name, no directory
  uint8_t ClearScreenMci;       // 84: 'Y' or 'N'
  uint8_t UseColorCodes;        // 85: 'Y' or 'N'
  uint8_t SeparatorChar;        // 86: fills the separator lines
};

static_assert(sizeof(SettingsRecord) == 87);
static_assert(offsetof(SettingsRecord, ConfigPath) == 0);
static_assert(offsetof(SettingsRecord, HeaderColor) == 41);
static_assert(offsetof(SettingsRecord, BbsNameColor) == 44);
static_assert(offsetof(SettingsRecord, SeparatorColor) == 47);
static_assert(offsetof(SettingsRecord, UserNameColor) == 50);
static_assert(offsetof(SettingsRecord, LocationColor) == 53);
static_assert(offsetof(SettingsRecord, GenderColor) == 56);
static_assert(offsetof(SettingsRecord, LastOnColor) == 59);
static_assert(offsetof(SettingsRecord, Footer1Color) == 62);
static_assert(offsetof(SettingsRecord, Footer2Color) == 65);
static_assert(offsetof(SettingsRecord, TotalUsersColor) == 68);
static_assert(offsetof(SettingsRecord, OutputFile) == 71);
static_assert(offsetof(SettingsRecord, ClearScreenMci) == 84);
static_assert(offsetof(SettingsRecord, UseColorCodes) == 85);
static_assert(offsetof(SettingsRecord, SeparatorChar) == 86);

// The settings file's name. Both programs look it up under this one name, so
// they always agree on one file whatever names differing only in case exist:
// "MUSTERLY.CFG" itself first, else the first case-insensitive match in byte order.
constexpr const char* SettingsFileName = "MUSTERLY.CFG";

// Version and release texts shown by both programs.
constexpr const char* VersionText = "1.02";
constexpr const char* ReleaseDateText = "08/02/96";
// The maker's one-line credit (at most 53 characters).
constexpr const char* CreditText = "Freeware for Telegard sysops by the Musterly team";
static_assert(sizeof("Freeware for Telegard sysops by the Musterly team") - 1 <= 53);

// True only for the exact byte 'Y'.
constexpr bool IsYes(uint8_t flag) { return flag == 'Y'; }

// Sets every field to its default; the bytes behind each text are left alone.
void ResetToDefaults(SettingsRecord& settings);
// Places of the run-time error report in MUSTERLY.CFG (segment 1), listed in
// the README. PlaceSettingsOpen is no report's place: a file that cannot be
// opened is the program's own message (musterly) or its cue to create one
// (musterly-config).
enum SettingsPlace : uint32_t {
  PlaceSettingsOpen = 0x00010000,
  PlaceSettingsRead = 0x00010001,
  PlaceSettingsCreate = 0x00010002,
  PlaceSettingsCreateWrite = 0x00010003,
  PlaceSettingsSaveOpen = 0x00010004,
  PlaceSettingsSaveWrite = 0x00010005,
};

// Opens the existing file for reading and writing and reads the record,
// waiting for a save in progress (its lock) and reading what it saved. A file that cannot be opened
// fails at PlaceSettingsOpen, a short one (100) or one locked past the wait
// (33) at PlaceSettingsRead.
IoResult LoadSettings(const char* path, SettingsRecord& settings, FileIdentity* identity = nullptr);
// Opens the existing file for reading only and reads the record, as
// LoadSettings does (for the programs that only look at the settings).
IoResult ReadSettingsOnly(const char* path, SettingsRecord& settings);
// Creates the file with the record, never over an existing file (that is
// DosAccessDenied at PlaceSettingsCreate, the file untouched); no reader ever
// sees it part-written.
IoResult CreateSettings(const char* path, const SettingsRecord& settings);
// Replaces the existing file whole with one that holds the record and then
// the old file's bytes past its first 87, with the old file's permissions
// (and owner and group where the system lets them be kept): after a failure
// the old file is as it was, and no reader ever sees a mix of the two. A file
// that cannot be opened for writing fails at PlaceSettingsSaveOpen,
// everything after it (a lock held past the wait: 33) at PlaceSettingsSaveWrite.
IoResult SaveSettings(const char* path, const SettingsRecord& settings);
