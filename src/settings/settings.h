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
// waiting for a save in progress (its lock). A file that cannot be opened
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
// Writes the record over the first 87 bytes of the existing file, leaving any
// further bytes alone.
IoResult SaveSettings(const char* path, const SettingsRecord& settings);
