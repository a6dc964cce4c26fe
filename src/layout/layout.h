// The list file's layout, shared by the generator that writes the list and
// the editor whose preview shows it with sample values: its texts, its four
// columns and their widths, the separator's length, the preview's sample
// values and the few places where the preview differs from a list holding them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings.h"

// The length of a constant text, usable in constant expressions.
constexpr size_t ConstantLength(const char* text) { return std::char_traits<char>::length(text); }

// Line 1 of the list when colour codes and the clear-screen switch are on.
constexpr const char* ClearScreenCode = "~SC";
// Line 2: this text, then the board's name.
constexpr const char* HeadingText = "Complete Listing of Users on ";
// Separator lines: this many copies of the separator byte (one short of a
// screen row, so a line never wraps).
constexpr size_t SeparatorLength = 79;
// The total line: TotalLead, the total in decimal, TotalTail.
constexpr const char* TotalLead = "Total of ";
constexpr const char* TotalTail = " users listed.";
// The last line: these pieces one after the other.
constexpr const char* CreditPieces[] = {"Created by MUSTERLY v", VersionText, " ", CreditText};

// One column of the list: its title on line 4 and its part of every user line.
struct ListColumn {
  const char* Title;
  size_t TitleWidth;  // the title padded with spaces to this width
  size_t UserWidth;   // the width a user line gives the column
  ColorCode SettingsRecord::* Color;
};

enum ListColumnIndex : size_t { ColumnUserName, ColumnLocation, ColumnSex, ColumnLastCall, ColumnCount };

// The location is one column wider on user lines than its title, so a user's
// sex and date stand one column right of their titles.
constexpr ListColumn ListColumns[ColumnCount] = {
    {"User Name", 34, 34, &SettingsRecord::UserNameColor},
    {"Calling From", 30, 31, &SettingsRecord::LocationColor},
    {"Sex", 6, 6, &SettingsRecord::GenderColor},     // the sex byte and its padding
    {"Last Call", 9, 8, &SettingsRecord::LastOnColor},  // MM/DD/YY
};

// Spaces behind a column's title.
constexpr size_t TitlePadding(const ListColumn& column) { return column.TitleWidth - ConstantLength(column.Title); }
// 1-based screen column where column index's title starts.
constexpr int TitleStart(size_t index) {
  size_t start = 1;
  for (size_t i = 0; i < index; ++i) start += ListColumns[i].TitleWidth;
  return static_cast<int>(start);
}
// 1-based screen column where column index starts on a user line.
constexpr int UserStart(size_t index) {
  size_t start = 1;
  for (size_t i = 0; i < index; ++i) start += ListColumns[i].UserWidth;
  return static_cast<int>(start);
}

// A user name's visible characters 33 to 35 do not count towards its column:
// names of up to 32 fill it, longer ones still get a space or two.
constexpr size_t NameUncountedFirst = 33;
constexpr size_t NameUncountedLast = 35;
// The visible length of a user name as its column counts it.
constexpr size_t CountedNameLength(size_t visible) {
  if (visible < NameUncountedFirst) return visible;
  if (visible <= NameUncountedLast) return NameUncountedFirst - 1;
  return visible - (NameUncountedLast - NameUncountedFirst + 1);
}

// The preview's sample values: a one-user list on a board of this name.
constexpr const char* PreviewBbsName = "Your BBS";
constexpr const char* SampleName = "Sample User";
constexpr const char* SampleLocation = "Anytown, ST";
constexpr const char* SampleSex = "M";  // one byte
constexpr const char* SampleLastCall = ReleaseDateText;  // the sample user called on the release day
constexpr const char* PreviewTotal = "1";

// Where the preview differs from lines 2 to 9 of the list for that board:
// - the sample location is padded to its title's width only, and the columns
//   it lacks stand in front of the sex, in the sex's colour;
constexpr size_t PreviewLocationWidth = ListColumns[ColumnLocation].TitleWidth;
// - the first characters of TotalTail (its space) take the total's colour;
constexpr size_t PreviewTotalSpill = 1;
// - its separators are written directly, never taken as colour codes, and it
//   has no clear-screen line.

// Every title fits its width.
constexpr bool TitlesFit() {
  for (const ListColumn& column : ListColumns) {
    if (ConstantLength(column.Title) > column.TitleWidth) return false;
  }
  return true;
}
static_assert(TitlesFit());
// Titles and the sample line end before column 80, so the preview never wraps.
static_assert(TitleStart(ColumnCount) <= 80 && UserStart(ColumnCount) <= 80);
static_assert(PreviewLocationWidth <= ListColumns[ColumnLocation].UserWidth);
static_assert(ConstantLength(SampleName) < NameUncountedFirst);
static_assert(ConstantLength(SampleLocation) <= PreviewLocationWidth);
static_assert(ConstantLength(SampleSex) == 1);
