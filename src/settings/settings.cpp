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

bool LoadSettings(const char* path, SettingsRecord& settings) {
  HostFile file;
  if (OpenForReadWrite(path, std::strlen(path), file) != DosOk) return false;
  CheckIo(ReadAt(file, 0, &settings, sizeof settings), PlaceSettingsRead);
  CloseFile(file);
  return true;
}

void CreateSettings(const char* path, const SettingsRecord& settings) {
  HostFile file;
  CheckIo(CreateForWriting(path, std::strlen(path), file), PlaceSettingsCreate);
  CheckIo(WriteAt(file, 0, &settings, sizeof settings), PlaceSettingsCreateWrite);
  CheckIo(FlushFile(file), PlaceSettingsCreateWrite);
  CloseFile(file);
}

void SaveSettings(const char* path, const SettingsRecord& settings) {
  HostFile file;
  CheckIo(OpenForReadWrite(path, std::strlen(path), file), PlaceSettingsSaveOpen);
  CheckIo(WriteAt(file, 0, &settings, sizeof settings), PlaceSettingsSaveWrite);
  CheckIo(FlushFile(file), PlaceSettingsSaveWrite);
  CloseFile(file);
}
