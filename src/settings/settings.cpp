// The settings file: defaults, loading, creating and saving the one record.
#include "settings.h"

#include "host.h"

void ResetToDefaults(SettingsRecord& settings) {
  StoreText(settings.ConfigPath, "C:\\TELEGARD\\");
  StoreText(settings.HeaderColor, "09");
  StoreText(settings.BbsNameColor, "15");
  StoreText(settings.SeparatorColor, "09");
  StoreText(settings.UserNameColor, "14");
  StoreText(settings.LocationColor, "13");
  StoreText(settings.GenderColor, "03");
  StoreText(settings.LastOnColor, "10");
  StoreText(settings.Footer1Color, "04");
  StoreText(settings.Footer2Color, "07");
  StoreText(settings.TotalUsersColor, "12");
  StoreText(settings.OutputFile, "MUSTERLY.MSG");
  settings.ClearScreenMci = 'N';
  settings.UseColorCodes = 'Y';
  settings.SeparatorChar = 0xC4;
}

namespace {

// Writes the record at the start of an open file and flushes it; closes the file.
IoResult WriteRecord(HostFile& file, const SettingsRecord& settings, uint32_t place) {
  IoResult result = WriteAt(file, 0, &settings, sizeof settings);
  if (!Failed(result)) result = FlushFile(file);
  CloseFile(file);
  return AtPlace(result, place);
}

}  // namespace

IoResult LoadSettings(const char* path, SettingsRecord& settings, FileIdentity* identity) {
  HostFile file;
  const IoResult opened = OpenForReadWrite(path, std::strlen(path), file);
  if (Failed(opened)) return AtPlace(opened, PlaceSettingsOpen);
  if (identity != nullptr) *identity = file.Identity;
  const IoResult result = ReadAt(file, 0, &settings, sizeof settings);
  CloseFile(file);
  return AtPlace(result, PlaceSettingsRead);
}

IoResult CreateSettings(const char* path, const SettingsRecord& settings) {
  HostFile file;
  const IoResult created = CreateForWriting(path, std::strlen(path), file);
  if (Failed(created)) return AtPlace(created, PlaceSettingsCreate);
  return WriteRecord(file, settings, PlaceSettingsCreateWrite);
}

IoResult SaveSettings(const char* path, const SettingsRecord& settings) {
  HostFile file;
  const IoResult opened = OpenForReadWrite(path, std::strlen(path), file);
  if (Failed(opened)) return AtPlace(opened, PlaceSettingsSaveOpen);
  return WriteRecord(file, settings, PlaceSettingsSaveWrite);
}
