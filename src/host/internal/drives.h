// The drive mapping: MUSTERLY.DRV in the working folder names the host folder
// each DOS drive letter stands for, the same file on every system. Inside
// the host only.
#pragma once

#include <cstddef>

#include "host.h"

// The mapping file's name, looked up without regard to case in the working folder.
constexpr char DriveMapName[] = "MUSTERLY.DRV";
// A mapping file longer than this is not one.
constexpr size_t DriveMapCapacity = 1 << 16;

enum class DriveMapping {
  None,    // no mapping file, or no line for the drive
  Mapped,  // the drive's line names Folder
  Failed,  // the file could not be read, or a line of it is not a mapping
};

// What the mapping file says about one drive letter.
struct MappedDrive {
  char Folder[HostPathCapacity];  // the host folder, as the line gives it (Mapped)
  int Line;                       // the line that gives it, or the line at fault (Failed)
  DosError Error;                 // Failed: the error number
  char Where[HostPathCapacity];   // Failed: the host path of the mapping file
  char Reason[256];               // Failed: why
  char Hint[HostPathCapacity + 128];  // Failed: what to do about the file, when the line does not say
};

// Looks the drive letter (either case) up in the mapping file. Leaves the
// last failure as it was: the caller records what it needs.
DriveMapping FindDriveMapping(char drive, MappedDrive& mapped);
// The identity of the mapping file in the working folder, an input of every
// run (found false when there is none, or the folder cannot be searched for
// it, when no lookup could have read it either); a failure to tell what the
// file found is, is recorded and returned.
IoResult IdentifyDriveMap(bool& found, FileIdentity& identity);
// Parses the mapping file's text for the drive letter (the lower-case
// letter): a pure function of the bytes.
DriveMapping ParseDriveMapping(const char* text, size_t length, char drive, MappedDrive& mapped);
