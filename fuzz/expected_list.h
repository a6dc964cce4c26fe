// The list file's lines as the fuzz targets expect them, put together in the
// plainest way from the settings, CONFIG.TG and the user records.
#pragma once

#include <string>

#include "generator.h"

// '|' and the colour field's text when colour codes are on, else nothing.
inline std::string ExpectedColor(bool colorCodes, const ColorCode& field) {
  if (!colorCodes) return "";
  return "|" + std::string(reinterpret_cast<const char*>(field.Chars), TextLength(field));
}

inline std::string ExpectedText(TextView text) { return std::string(reinterpret_cast<const char*>(text.Chars), text.Length); }

// One user line with its CR LF.
inline std::string ExpectedUserLine(const SettingsRecord& settings, bool colorCodes, const UserRecord& user) {
  const TextView name = UserText(user, UserOffsets::UserName);
  const TextView location = UserText(user, UserOffsets::Location);
  const ShortString<8> date = FormatLastCall(UserLastOn(user));
  return ExpectedColor(colorCodes, settings.UserNameColor) + ExpectedText(name) +
         std::string(NamePadding(StripColorCodes(name).Length), ' ') +
         ExpectedColor(colorCodes, settings.LocationColor) + ExpectedText(location) +
         std::string(LocationPadding(StripColorCodes(location).Length), ' ') +
         ExpectedColor(colorCodes, settings.GenderColor) + static_cast<char>(UserSex(user)) + "     " +
         ExpectedColor(colorCodes, settings.LastOnColor) +
         std::string(reinterpret_cast<const char*>(date.Chars), date.Length) + "\r\n";
}

// Lines 1 to 5: clear-screen code, heading, empty line, column titles, separator.
inline std::string ExpectedHead(const SettingsRecord& settings, bool colorCodes, const BbsConfigRecord& config) {
  const std::string separator = ExpectedColor(colorCodes, settings.SeparatorColor) + std::string(79, static_cast<char>(settings.SeparatorChar));
  return std::string(colorCodes && IsYes(settings.ClearScreenMci) ? "~SC" : "") + "\r\n" +
         ExpectedColor(colorCodes, settings.HeaderColor) + "Complete Listing of Users on " +
         ExpectedColor(colorCodes, settings.BbsNameColor) + ExpectedText(BbsText(config, BbsConfigOffsets::BbsName)) +
         "\r\n\r\n" + ExpectedColor(colorCodes, settings.UserNameColor) + "User Name" + std::string(25, ' ') +
         ExpectedColor(colorCodes, settings.LocationColor) + "Calling From" + std::string(18, ' ') +
         ExpectedColor(colorCodes, settings.GenderColor) + "Sex   " + ExpectedColor(colorCodes, settings.LastOnColor) +
         "Last Call\r\n" + separator + "\r\n";
}

// The closing separator, the total and the credit line.
inline std::string ExpectedTail(const SettingsRecord& settings, bool colorCodes, int total) {
  return ExpectedColor(colorCodes, settings.SeparatorColor) + std::string(79, static_cast<char>(settings.SeparatorChar)) +
         "\r\n" + ExpectedColor(colorCodes, settings.Footer1Color) + "Total of " +
         ExpectedColor(colorCodes, settings.TotalUsersColor) + std::to_string(total) +
         ExpectedColor(colorCodes, settings.Footer1Color) + " users listed.\r\n" +
         ExpectedColor(colorCodes, settings.Footer2Color) + "Created by MUSTERLY v" + VersionText + " " + CreditText + "\r\n";
}
