// The editor's menu: one table of its letters, from which the screen is drawn,
// the commands run and the preview redrawn after a colour change.
#include <cstddef>
#include <cstring>

#include "editor.h"

namespace {

// Describes each menu letter as one row of constant data and gives the editor access to the
// setting behind it. A row names its setting by byte offset into SettingsRecord, so the same few
// accessors work on differently sized fields. FindMenuItem turns a letter into its row, which then
// goes with the record to FieldChars, FieldLength and StoreField for texts and colours, or to
// FieldByte for single bytes. The accessors do not look at the row's kind; the caller must choose
// the fitting ones.
constexpr int LeftColumn = 1;
constexpr int RightColumn = 40;

constexpr PreviewPiece TextPiece(int column, int row, const char* text) {
  return {PieceKind::Text, column, row, text};
}
// A column's title on the title row.
constexpr PreviewPiece TitlePiece(size_t column) {
  return TextPiece(TitleStart(column), TitleRow, ListColumns[column].Title);
}
// A sample value in its column on the sample row.
constexpr PreviewPiece SamplePiece(size_t column, const char* text) {
  return TextPiece(UserStart(column), SampleRow, text);
}
// Carries no text, since the piece is drawn from the settings; the row stays 0 for the separator
// character, whose place comes from the menu.
constexpr PreviewPiece WholePiece(PieceKind kind, int row = 0) { return {kind, 1, row, nullptr}; }

// The characters a text setting holds.
template <size_t Capacity>
constexpr size_t CapacityOf(ShortString<Capacity> SettingsRecord::*) {
  // The member pointer only lets the compiler deduce Capacity, so the table follows the record's
  // declaration and needs no record at hand.
  return Capacity;
}

// Taken from the header colour and used for each colour row, so the colour fields must all have
// this capacity.
constexpr size_t ColorCapacity = CapacityOf(&SettingsRecord::HeaderColor);

}  // namespace

// The first character of a label is the command key, so it must be unique. Path, Name and Color
// rows must point at a ShortString, Character and Switch rows at a single byte. Pieces left out
// are zeroed, which makes their kind None. K and M both colour parts of the total row, so either
// one redraws it whole.
const MenuItem MenuItems[MenuItemCount] = {
    {"APath to CONFIG.TG  : ", LeftColumn, 3, ItemKind::Path, offsetof(SettingsRecord, ConfigPath),
     "CONFIG.TG path", CapacityOf(&SettingsRecord::ConfigPath), {}},
    {"BOutput File        : ", LeftColumn, 4, ItemKind::Name, offsetof(SettingsRecord, OutputFile),
     "output file", CapacityOf(&SettingsRecord::OutputFile), {}},
    {"CHeader Color       : ", LeftColumn, 5, ItemKind::Color, offsetof(SettingsRecord, HeaderColor), "header",
     ColorCapacity, {TextPiece(1, HeadingRow, HeadingText)}},
    {"DBBS Name Color     : ", LeftColumn, 6, ItemKind::Color, offsetof(SettingsRecord, BbsNameColor),
     "BBS name", ColorCapacity,
     {TextPiece(1 + static_cast<int>(ConstantLength(HeadingText)), HeadingRow, PreviewBbsName)}},
    {"ESeparator Character: ", LeftColumn, 7, ItemKind::Character, offsetof(SettingsRecord, SeparatorChar),
     "separator", 1, {}},
    {"FSeparator Color    : ", LeftColumn, 8, ItemKind::Color, offsetof(SettingsRecord, SeparatorColor),
     "separator", ColorCapacity,
     {WholePiece(PieceKind::SeparatorValue), WholePiece(PieceKind::Separator, FirstSeparatorRow),
      WholePiece(PieceKind::Separator, SecondSeparatorRow)}},
    {"GUser Name Color    : ", LeftColumn, 9, ItemKind::Color, offsetof(SettingsRecord, UserNameColor),
     "user name", ColorCapacity, {TitlePiece(ColumnUserName), SamplePiece(ColumnUserName, SampleName)}},
    {"HUser Location Color: ", LeftColumn, 10, ItemKind::Color, offsetof(SettingsRecord, LocationColor),
     "user location", ColorCapacity, {TitlePiece(ColumnLocation), SamplePiece(ColumnLocation, SampleLocation)}},
    {"IUser Gender Color  : ", LeftColumn, 11, ItemKind::Color, offsetof(SettingsRecord, GenderColor),
     "user gender", ColorCapacity, {TitlePiece(ColumnSex), SamplePiece(ColumnSex, SampleSex)}},
    {"JUser Last On Color   : ", RightColumn, 4, ItemKind::Color, offsetof(SettingsRecord, LastOnColor),
     "user last on", ColorCapacity, {TitlePiece(ColumnLastCall), SamplePiece(ColumnLastCall, SampleLastCall)}},
    {"KFooter 1 Color       : ", RightColumn, 5, ItemKind::Color, offsetof(SettingsRecord, Footer1Color),
     "footer 1", ColorCapacity, {WholePiece(PieceKind::Total, TotalRow)}},
    {"LFooter 2 Color       : ", RightColumn, 6, ItemKind::Color, offsetof(SettingsRecord, Footer2Color),
     "footer 2", ColorCapacity, {WholePiece(PieceKind::Credit, CreditRow)}},
    {"MTotal Users Color    : ", RightColumn, 7, ItemKind::Color, offsetof(SettingsRecord, TotalUsersColor),
     "total users", ColorCapacity, {WholePiece(PieceKind::Total, TotalRow)}},
    {"NClear Screen MCI     : ", RightColumn, 8, ItemKind::Switch, offsetof(SettingsRecord, ClearScreenMci),
     nullptr, 1, {}},
    {"OUse Color Codes      : ", RightColumn, 9, ItemKind::Switch, offsetof(SettingsRecord, UseColorCodes),
     nullptr, 1, {}},
    {"PReset to Default Values", RightColumn, 10, ItemKind::Reset, 0, nullptr, 0, {}},
    {"QQuit MUSTERLY Config", RightColumn, 11, ItemKind::Quit, 0, nullptr, 0, {}},
};

// Compares exactly, so a lower-case letter finds nothing; ReadCommandKey upper-cases the key
// beforehand.
const MenuItem* FindMenuItem(uint8_t letter) {
  for (const MenuItem& item : MenuItems) {
    if (static_cast<uint8_t>(item.Label[0]) == letter) return &item;
  }
  return nullptr;
}

// For A the label has 22 characters, so the value starts at 1 + 3 + 22 = 26; for J, with 24, at 40
// + 3 + 24 = 67.
int ValueColumn(const MenuItem& item) {
  // "<K> " takes the letter's place and three more columns.
  return item.Column + 3 + static_cast<int>(std::strlen(item.Label));
}

namespace {

// A text setting is a length byte followed by its characters.
const uint8_t* FieldBytes(const SettingsRecord& settings, const MenuItem& item) {
  return reinterpret_cast<const uint8_t*>(&settings) + item.Field;
}

}  // namespace

const uint8_t* FieldChars(const SettingsRecord& settings, const MenuItem& item) {
  return FieldBytes(settings, item) + 1;
}

size_t FieldLength(const SettingsRecord& settings, const MenuItem& item) {
  size_t length = FieldBytes(settings, item)[0];
  // A length byte larger than the field would lead reads into the next setting, so it counts as
  // the capacity at most.
  return length < item.Capacity ? length : item.Capacity;
}

void StoreField(SettingsRecord& settings, const MenuItem& item, const uint8_t* text, size_t length) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&settings) + item.Field;
  // Cut before the length byte is written, so that byte and the copy agree and the next setting
  // stays untouched. Characters of a longer old value remain behind the new ones, outside the
  // counted length.
  if (length > item.Capacity) length = item.Capacity;
  bytes[0] = static_cast<uint8_t>(length);
  std::memcpy(bytes + 1, text, length);
}

// The reference points into the record itself, so assigning through it changes the setting, as
// FlipSwitch does. On a text item it would be the length byte.
uint8_t& FieldByte(SettingsRecord& settings, const MenuItem& item) {
  return reinterpret_cast<uint8_t*>(&settings)[item.Field];
}

const uint8_t& FieldByte(const SettingsRecord& settings, const MenuItem& item) { return FieldBytes(settings, item)[0]; }
