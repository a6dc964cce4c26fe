// The settings file MUSTERLY.CFG: the record (settingsrecord.h) loaded,
// created and saved, and the places of their failures.
#pragma once

#include <cstdint>

#include "host.h"
#include "settingsrecord.h"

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
