// The list's columns: the padding behind a name and a location, and numbers in decimal.
#include "list.h"

namespace {

constexpr size_t NameColumn = ListColumns[ColumnUserName].UserWidth;
constexpr size_t LocationColumn = ListColumns[ColumnLocation].UserWidth;

}  // namespace

size_t FormatDecimal(int32_t value, char (&text)[12]) {
  char reversed[11];
  size_t count = 0;
  // Widened before negating, because -2147483648 has no positive counterpart in 32 bits.
  int64_t rest = value < 0 ? -int64_t(value) : int64_t(value);
  do {
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  size_t length = 0;
  if (value < 0) text[length++] = '-';
  while (count > 0) text[length++] = reversed[--count];
  // No terminating zero is written; only this length marks the end.
  return length;
}

size_t NamePadding(size_t visibleLength) {
  size_t counted = CountedNameLength(visibleLength);
  // 35 visible characters count as 32 and get 2 spaces, 36 get 1, 37 or more none.
  return counted >= NameColumn ? 0 : NameColumn - counted;
}

size_t LocationPadding(size_t visibleLength) {
  // Compared first, since the unsigned subtraction would wrap for a location over 31 characters.
  return visibleLength >= LocationColumn ? 0 : LocationColumn - visibleLength;
}

