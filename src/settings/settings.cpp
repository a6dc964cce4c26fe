// The settings file: defaults, loading, creating and saving the one record.
#include "settings.h"



#include "host.h"

IoResult LoadSettings(const char* path, SettingsRecord& settings, FileIdentity* identity) {
  HostFile file;
  const IoResult opened = OpenForReadWrite(path, std::strlen(path), file);
  if (Failed(opened)) return AtPlace(opened, PlaceSettingsOpen);
  if (identity != nullptr) *identity = file.Identity;
  // A save in progress holds the file locked: the record is read whole, never half old and half new.
  IoResult result = LockFile(file, LockKind::Shared);
  if (!Failed(result)) result = ReadAt(file, 0, &settings, sizeof settings);
  CloseFile(file);
  return AtPlace(result, PlaceSettingsRead);
}

IoResult ReadSettingsOnly(const char* path, SettingsRecord& settings) {
  HostFile file;
  const IoResult opened = OpenForReading(path, std::strlen(path), file);
  if (Failed(opened)) return AtPlace(opened, PlaceSettingsOpen);
  IoResult result = LockFile(file, LockKind::Shared);
  if (!Failed(result)) result = ReadAt(file, 0, &settings, sizeof settings);
  CloseFile(file);
  return AtPlace(result, PlaceSettingsRead);
}

IoResult CreateSettings(const char* path, const SettingsRecord& settings) {
  return CreateWholeFile(path, std::strlen(path), &settings, sizeof settings, PlaceSettingsCreate,
                         PlaceSettingsCreateWrite);
}

IoResult SaveSettings(const char* path, const SettingsRecord& settings) {
  HostFile file;
  const IoResult opened = OpenForReadWrite(path, std::strlen(path), file);
  if (Failed(opened)) return AtPlace(opened, PlaceSettingsSaveOpen);
  // The record is rewritten in place (bytes behind it kept) under the lock
  // every reader waits for.
  IoResult result = LockFile(file, LockKind::Exclusive);
  if (!Failed(result)) result = RewriteAt(file, 0, &settings, sizeof settings);
  if (!Failed(result)) result = FlushFile(file);
  CloseFile(file);
  return AtPlace(result, PlaceSettingsSaveWrite);
}
