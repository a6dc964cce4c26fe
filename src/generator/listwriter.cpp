// The list file: the heading, one padded line per user and the tail, laid out
// as the shared list layout says.
// Heading and tail lines are gathered in a small buffer and appended whole;
// user lines are put together in place in the list file's own buffer.
#include <cstring>

#include "generator.h"

namespace {

constexpr size_t SeparatorWidth = SeparatorLength;
constexpr size_t NameColumn = ListColumns[ColumnUserName].UserWidth;
constexpr size_t LocationColumn = ListColumns[ColumnLocation].UserWidth;
constexpr size_t SexPadding = ListColumns[ColumnSex].UserWidth - 1;  // behind the one sex byte

// A heading or tail line being put together. The longest (a heading with a
// 255-byte board name) stays well below the capacity.
struct ListLine {
  uint8_t Bytes[1024];
  size_t Count;
};

void AddBytes(ListLine& line, const void* data, size_t count) {
  if (count > sizeof(line.Bytes) - line.Count) count = sizeof(line.Bytes) - line.Count;
  std::memcpy(line.Bytes + line.Count, data, count);
  line.Count += count;
}

void AddText(ListLine& line, const char* text) { AddBytes(line, text, std::strlen(text)); }

void AddView(ListLine& line, TextView text) { AddBytes(line, text.Chars, text.Length); }

void AddRepeated(ListLine& line, uint8_t byte, size_t count) {
  if (count > sizeof(line.Bytes) - line.Count) count = sizeof(line.Bytes) - line.Count;
  std::memset(line.Bytes + line.Count, byte, count);
  line.Count += count;
}

// C(field): '|' and the field's text when colour codes are on, else nothing.
void AddColor(ListLine& line, bool colorCodes, const ColorCode& field) {
  if (!colorCodes) return;
  AddText(line, "|");
  AddBytes(line, field.Chars, TextLength(field));
}

void AddDecimal(ListLine& line, int32_t value) {
  char digits[12];
  AddBytes(line, digits, FormatDecimal(value, digits));
}

void AddSeparator(ListLine& line, const SettingsRecord& settings, bool colorCodes) {
  AddColor(line, colorCodes, settings.SeparatorColor);
  AddRepeated(line, settings.SeparatorChar, SeparatorWidth);
}

// User lines are the bulk of the list: they are put together in place in the
// list file's buffer through a moving pointer, their pieces moved in
// fixed-size blocks that compile to a few register moves instead of library
// calls. A block move may write past the piece (the room reserved is more than
// the longest line needs) and read up to a block past the end of a user text
// (still inside the record, as the asserts show); the pointer moves by the
// piece's own bytes only.
constexpr size_t Block = 16;
constexpr size_t MaxPadding = 48;  // at least the widest column, a whole number of blocks
static_assert(MaxPadding >= NameColumn && MaxPadding >= LocationColumn && MaxPadding % Block == 0);
// Reads behind a user text of up to 255 characters: block copies and the
// 16-byte marker scan both stop at 256 bytes.
constexpr size_t UserTextReach = 256;
static_assert(UserOffsets::UserName + 1 + UserTextReach <= sizeof(UserRecord));
static_assert(UserOffsets::Location + 1 + UserTextReach <= sizeof(UserRecord));
static_assert(3 + 256 + MaxPadding + 3 + 256 + MaxPadding + 3 + 1 + MaxPadding + 3 + 8 + 2 <= UserLineRoom);

uint8_t* PutUserText(uint8_t* out, TextView text) {
  for (size_t i = 0; i < text.Length; i += Block) std::memcpy(out + i, text.Chars + i, Block);
  return out + text.Length;
}

uint8_t* PutPadding(uint8_t* out, size_t count) {
  std::memset(out, ' ', MaxPadding);
  return out + (count < MaxPadding ? count : MaxPadding);
}

uint8_t* PutUserCode(uint8_t* out, const UserLineCodes& codes, size_t field) {
  std::memcpy(out, codes.Bytes[field], sizeof codes.Bytes[field]);
  return out + codes.Lengths[field];
}

// Ends the line with CR LF and appends it to the list file.
void EndLine(ReplaceFile& file, ListLine& line) {
  line.Bytes[line.Count++] = '\r';
  line.Bytes[line.Count++] = '\n';
  EndIfFailed(AppendReplace(file, line.Bytes, line.Count), PlaceListWrite);
  line.Count = 0;
}

}  // namespace

void WriteHead(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes,
               const BbsConfigRecord& config) {
  ListLine line{};
  if (colorCodes && IsYes(settings.ClearScreenMci)) AddText(line, ClearScreenCode);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.HeaderColor);
  AddText(line, HeadingText);
  AddColor(line, colorCodes, settings.BbsNameColor);
  AddView(line, BbsText(config, BbsConfigOffsets::BbsName));
  EndLine(file, line);

  EndLine(file, line);

  for (const ListColumn& column : ListColumns) {
    AddColor(line, colorCodes, settings.*(column.Color));
    AddText(line, column.Title);
    AddRepeated(line, ' ', TitlePadding(column));
  }
  EndLine(file, line);

  AddSeparator(line, settings, colorCodes);
  EndLine(file, line);
}

UserLineCodes MakeUserLineCodes(const SettingsRecord& settings, bool colorCodes) {
  const ColorCode* const fields[4] = {&settings.UserNameColor, &settings.LocationColor, &settings.GenderColor,
                                      &settings.LastOnColor};
  UserLineCodes codes{};
  for (size_t i = 0; i < 4; ++i) {
    codes.Bytes[i][0] = '|';
    std::memcpy(codes.Bytes[i] + 1, fields[i]->Chars, TextLength(*fields[i]));
    codes.Lengths[i] = static_cast<uint8_t>(colorCodes ? 1 + TextLength(*fields[i]) : 0);
  }
  return codes;
}

uint8_t* WriteUserLine(uint8_t* out, const UserLineCodes& codes, const UserRecord& user) {
  TextView name = UserText(user, UserOffsets::UserName);
  TextView location = UserText(user, UserOffsets::Location);

  out = PutUserCode(out, codes, 0);
  out = PutUserText(out, name);
  out = PutPadding(out, NamePadding(VisibleLength(name)));

  out = PutUserCode(out, codes, 1);
  out = PutUserText(out, location);
  out = PutPadding(out, LocationPadding(VisibleLength(location)));

  out = PutUserCode(out, codes, 2);
  *out++ = UserSex(user);
  out = PutPadding(out, SexPadding);

  out = PutUserCode(out, codes, 3);
  out += PutLastCall(out, UserLastOn(user));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

void WriteTail(ReplaceFile& file, const SettingsRecord& settings, bool colorCodes, int32_t total) {
  ListLine line{};
  AddSeparator(line, settings, colorCodes);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.Footer1Color);
  AddText(line, TotalLead);
  AddColor(line, colorCodes, settings.TotalUsersColor);
  AddDecimal(line, total);
  AddColor(line, colorCodes, settings.Footer1Color);
  AddText(line, TotalTail);
  EndLine(file, line);

  AddColor(line, colorCodes, settings.Footer2Color);
  for (const char* piece : CreditPieces) AddText(line, piece);
  EndLine(file, line);
}
