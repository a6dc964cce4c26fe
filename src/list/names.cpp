// The names of the board's files, as DOS names: a folder prefix and a file name joined.
#include <cstring>

#include "list.h"

namespace {

constexpr const char ConfigFileName[] = "config.tg";
constexpr const char UsersFileName[] = "users.dat";

template <size_t Size>
TextView LiteralText(const char (&text)[Size]) {
  // Size counts the closing NUL, which is left out: "users.dat" is an array of 10 and gives a view
  // of 9.
  return TextView{reinterpret_cast<const uint8_t*>(text), Size - 1};
}

}  // namespace

size_t JoinDosName(TextView folder, TextView file, char (&name)[JoinedNameCapacity]) {
  size_t length = 0;
  const TextView parts[2] = {folder, file};
  for (const TextView& part : parts) {
    size_t count = part.Length;
    // A part longer than the room left is cut to it, so length never passes JoinedNameCapacity and
    // this subtraction cannot wrap.
    if (count > JoinedNameCapacity - length) count = JoinedNameCapacity - length;
    std::memcpy(name + length, part.Chars, count);
    length += count;
  }
  return length;
}

size_t ConfigFileDosName(const SettingsRecord& settings, char (&name)[JoinedNameCapacity]) {
  return JoinDosName(TextView{settings.ConfigPath.Chars, TextLength(settings.ConfigPath)},
                     LiteralText(ConfigFileName), name);
}

size_t UsersFileDosName(const BbsConfigRecord& config, char (&name)[JoinedNameCapacity]) {
  return JoinDosName(BbsText(config, BbsConfigOffsets::DataPath), LiteralText(UsersFileName), name);
}

size_t ListFileDosName(const BbsConfigRecord& config, const SettingsRecord& settings,
                       char (&name)[JoinedNameCapacity]) {
  return JoinDosName(BbsText(config, BbsConfigOffsets::ListPath),
                     TextView{settings.OutputFile.Chars, TextLength(settings.OutputFile)}, name);
}

