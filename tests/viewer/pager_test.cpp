// What each key does to the first row shown, on a list of 100 rows.
#include <gtest/gtest.h>

#include <string>

#include "viewer.h"

namespace {

ListLayout TheLayout;

struct KeyCase {
  const char* Name;
  uint8_t Key;
  uint8_t Scan;  // with Key 0: the extended key's scan code
  int64_t From;
  int64_t Top;   // the first row shown afterwards
  bool Stays;    // false: the key leaves
};

TEST(PagerTest, KeysMoveTheFirstRowShown) {
  std::string list;
  for (int i = 0; i < 100; ++i) list += "row " + std::to_string(i) + "\r\n";
  const KeyCase cases[] = {
      {"PgDn: a page of 24 rows on", 0, 0x51, 0, 24, true},
      {"Space: a page on", ' ', 0, 10, 34, true},
      {"Enter: a page on", 13, 0, 24, 48, true},
      {"PgDn near the end: the last page", 0, 0x51, 70, 76, true},
      {"PgUp: a page back", 0, 0x49, 50, 26, true},
      {"b: a page back, no further than the first row", 'b', 0, 20, 0, true},
      {"Down: a row on", 0, 0x50, 5, 6, true},
      {"Down on the last page stays", 0, 0x50, 76, 76, true},
      {"Up: a row back", 0, 0x48, 5, 4, true},
      {"Up at the first row stays", 0, 0x48, 0, 0, true},
      {"End: the last page", 0, 0x4F, 0, 76, true},
      {"Home: the first page", 0, 0x47, 60, 0, true},
      {"another key does nothing", 'x', 0, 7, 7, true},
      {"q leaves", 'q', 0, 7, 7, false},
      {"Escape leaves", 27, 0, 7, 7, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh layout each time: keys must work before the list is indexed to its end.
    StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(list.data()), static_cast<int64_t>(list.size()));
    int64_t top = c.From;
    EXPECT_EQ(ApplyPagerKey(TheLayout, top, c.Key, c.Scan), c.Stays);
    EXPECT_EQ(top, c.Top);
  }
}

}  // namespace
