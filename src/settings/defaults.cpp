// The settings record's defaults.
#include "settingsrecord.h"

void ResetToDefaults(SettingsRecord& settings) {
  // The closing backslash is part of the value: JoinDosName adds none, and without it the name
  // would come out as C:\TELEGARDconfig.tg.
  StoreText(settings.ConfigPath, "C:\\TELEGARD\\");
  // Colours are kept as two-digit text, with a leading zero below ten.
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
