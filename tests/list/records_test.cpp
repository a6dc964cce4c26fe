// The generator's pure pieces: record fields, date conversion, the MM/DD/YY
// text, colour-code stripping and the two column paddings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "list.h"

namespace {

// Both records are filled with 0xB1, so a read from a wrong place gives a length of 177 or a wrong
// character, not a plausible empty text. A text lies as a length byte with its characters right
// behind it: the 5 at offset 2 belongs to "DATA\" at 3.
TEST(Records, FieldsAreReadAtTheirOffsets) {
  BbsConfigRecord config;
  std::memset(config.Bytes, 0xB1, sizeof config.Bytes);
  config.Bytes[2] = 5;
  std::memcpy(config.Bytes + 3, "DATA\\", 5);
  config.Bytes[82] = 5;
  std::memcpy(config.Bytes + 83, "TEXT\\", 5);
  config.Bytes[1004] = 255;  // the longest text still ends inside the record

  UserRecord user;
  std::memset(user.Bytes, 0xB1, sizeof user.Bytes);
  user.Bytes[0] = 3;
  std::memcpy(user.Bytes + 1, "Ann", 3);
  user.Bytes[105] = 4;
  std::memcpy(user.Bytes + 106, "Oslo", 4);
  // The low byte lies first: 78 56 34 12 must read as 0x12345678 whatever the byte order of the
  // machine that runs the test.
  const uint8_t lastOn[4] = {0x78, 0x56, 0x34, 0x12};
  std::memcpy(user.Bytes + 210, lastOn, 4);
  user.Bytes[241] = 'F';
  user.Bytes[457] = 0xFD;  // every flag but the exclusion bit

  auto text = [](TextView view) { return std::string(reinterpret_cast<const char*>(view.Chars), view.Length); };
  EXPECT_EQ(text(BbsText(config, BbsConfigOffsets::DataPath)), "DATA\\");
  EXPECT_EQ(text(BbsText(config, BbsConfigOffsets::ListPath)), "TEXT\\");
  EXPECT_EQ(BbsText(config, BbsConfigOffsets::BbsName).Length, 255u);
  // The view must point into the record itself, one byte behind the length at 1004, and not at a
  // copy.
  EXPECT_EQ(BbsText(config, BbsConfigOffsets::BbsName).Chars, config.Bytes + 1005);
  EXPECT_EQ(text(UserText(user, UserOffsets::UserName)), "Ann");
  EXPECT_EQ(text(UserText(user, UserOffsets::Location)), "Oslo");
  EXPECT_EQ(UserLastOn(user), 0x12345678);
  EXPECT_EQ(UserSex(user), 'F');
  EXPECT_FALSE(IsExcludedUser(user));

  const uint8_t minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(user.Bytes + 210, minusOne, 4);
  // Now the exclusion bit is the only one set, the reverse of 0xFD above, so a check of any other
  // bit fails one of the two expectations.
  user.Bytes[457] = 0x02;
  EXPECT_EQ(UserLastOn(user), -1);
  EXPECT_TRUE(IsExcludedUser(user));
}

std::string Show(const DateParts& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                d.Second);
  return text;
}

struct DateCase {
  const char* Name;
  int32_t Seconds;
  DateParts Expected;
};

// The dangerous day is the 366th of a leap year. 94608000 is 1095 whole days; 1970 and 1971 take
// 730, which leaves 365. A conversion that takes off 365 days for each year without asking for the
// leap rule would land on 1 January 1973 instead of 31 December 1972.
TEST(SecondsToDate, ConvertsTheCalendarEdges) {
  const DateCase cases[] = {
      {"zero is the epoch", 0, {1970, 1, 1, 0, 0, 0}},
      {"negative is the epoch", -1, {1970, 1, 1, 0, 0, 0}},
      {"most negative is the epoch", INT32_MIN, {1970, 1, 1, 0, 0, 0}},
      {"first second", 1, {1970, 1, 1, 0, 0, 1}},
      {"last second of day one", 86399, {1970, 1, 1, 23, 59, 59}},
      {"second day", 86400, {1970, 1, 2, 0, 0, 0}},
      {"end of 1971", 63071999, {1971, 12, 31, 23, 59, 59}},
      {"day 366 of 1972, first second", 94608000, {1972, 12, 31, 0, 0, 0}},
      {"day 366 of 1972, last second", 94694399, {1972, 12, 31, 23, 59, 59}},
      {"1973 begins", 94694400, {1973, 1, 1, 0, 0, 0}},
      {"29 February 1972", 68169600, {1972, 2, 29, 0, 0, 0}},
      {"1 March 1973 (no leap)", 99792000, {1973, 3, 1, 0, 0, 0}},
      {"29 February 2000", 951782400, {2000, 2, 29, 0, 0, 0}},
      {"1 March 2000", 951868800, {2000, 3, 1, 0, 0, 0}},
      {"afternoon of 2 August 1996", 838999800, {1996, 8, 2, 15, 30, 0}},
      {"largest value", INT32_MAX, {2038, 1, 19, 3, 14, 7}},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Show(SecondsToDate(c.Seconds)), Show(c.Expected));
  }
}

TEST(SecondsToDate, AgreesWithTheCalendarOnEveryDay) {
  // Every day a 32-bit time reaches, at its first and its last second, against
  // the standard library's calendar (which agrees with the leap rule up to 2099).
  using namespace std::chrono;
  // INT32_MAX / 86400 is 24855, the day the 32-bit time ends in, so the loop includes that last,
  // partial day.
  for (int32_t day = 0; day <= INT32_MAX / 86400; ++day) {
    year_month_day ymd{sys_days{days{day}}};
    DateParts expected{static_cast<uint16_t>(int(ymd.year())), static_cast<uint16_t>(unsigned(ymd.month())),
                       static_cast<uint16_t>(unsigned(ymd.day())), 0, 0, 0};
    int32_t first = day * 86400;
    // Second 0 is left to the table of edges above.
    if (first > 0) {
      ASSERT_EQ(Show(SecondsToDate(first)), Show(expected)) << "day " << day;
    }
    if (day == INT32_MAX / 86400) break;  // its last second lies beyond 2^31 - 1
    expected.Hour = 23;
    expected.Minute = 59;
    expected.Second = 59;
    ASSERT_EQ(Show(SecondsToDate(first + 86399)), Show(expected)) << "day " << day;
  }
}

TEST(SecondsToDate, KeepsNoLeapDayBetweenCalls) {
  // A leap-year conversion must not leave February at 29 for the next one.
  SecondsToDate(951782400);
  DateParts d = SecondsToDate(99792000 - 86400);  // 28 February 1973
  EXPECT_EQ(d.Month, 2);
  EXPECT_EQ(d.Day, 28);
  // This is the day a February kept at 29 would show: it would come out as 29 February 1973, while
  // the day before is right either way.
  d = SecondsToDate(99792000);
  EXPECT_EQ(d.Month, 3);
  EXPECT_EQ(d.Day, 1);
}

// The year is cut to its last two digits, so one second turns 12/31/99 into 01/01/00. Negative
// times give the epoch's date, as in SecondsToDate.
TEST(FormatLastCall, WritesMonthDayYear) {
  const struct {
    int32_t Seconds;
    const char* Expected;
  } cases[] = {
      {0, "01/01/70"},          {-5, "01/01/70"},         {951782400, "02/29/00"},
      {INT32_MAX, "01/19/38"},  {838999800, "08/02/96"},  {946684799, "12/31/99"},
      {946684800, "01/01/00"},  {1049155200, "04/01/03"}, {1006992000, "11/29/01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Seconds);
    ShortString<8> text = FormatLastCall(c.Seconds);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Chars), text.Length), c.Expected);
  }
}

// A marker takes the next two characters whatever they are, even another marker: in "a||12b" the
// first bar drops the second bar and the 1, so the 2 stays. A marker with fewer than two
// characters behind it drops what is left.
TEST(StripColorCodes, DropsEachMarkerWithTwoCharacters) {
  const struct {
    const char* Text;
    const char* Visible;
  } cases[] = {
      {"|14John|07 Doe", "John Doe"},
      {"a||12b", "a2b"},
      {"`07grave`1", "grave"},
      {"ends in a bar|", "ends in a bar"},
      {"ends in a bar|1", "ends in a bar"},
      {"|99|x|", ""},
      {"no codes at all", "no codes at all"},
      {"", ""},
      {"\x81\x82\x84\x94", "\x81\x82\x84\x94"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ShortString<255> visible =
        StripColorCodes(TextView{reinterpret_cast<const uint8_t*>(c.Text), std::strlen(c.Text)});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(visible.Chars), visible.Length), c.Visible);
  }
  std::string longest(255, 'x');
  EXPECT_EQ(StripColorCodes(TextView{reinterpret_cast<const uint8_t*>(longest.data()), 255}).Length, 255);
}

TEST(VisibleLength, AgreesWithStripColorCodesAcrossBlockEdges) {
  // Texts inside a record-sized buffer with markers in the bytes behind
  // them: a scan that looks past the end, or loses a code that runs over
  // a 16- or 32-byte edge, counts wrong. Every length up to 70 and the
  // longest, with markers of both kinds at every place, alone, doubled and
  // in runs.
  const std::string patterns[] = {"|", "`", "||", "|`", "`|x", "|||", "|1|", "ab|", "|12", "|x`y"};
  std::vector<std::string> cases;
  // The lengths crowd around 16, 32, 48 and 64, one or two to each side, where a scan in blocks
  // passes from one block to the next or to its remainder.
  for (size_t length : {0, 1, 2, 3, 14, 15, 16, 17, 18, 29, 30, 31, 32, 33, 34, 47, 48, 49, 63, 64, 65, 70, 255}) {
    cases.push_back(std::string(length, 'a'));
    for (const std::string& pattern : patterns) {
      // Only the 255-character text is stepped by 7, which keeps the number of cases down; the
      // shorter ones get the pattern at every place.
      for (size_t at = 0; at < length; at += length > 70 ? 7 : 1) {
        std::string text(length, 'a');
        // The pattern is cut at the text's end, so the length stays as asked: "|12" at place 15 of
        // 16 leaves a lone bar, whose two characters would lie behind the text.
        text.replace(at, std::min(pattern.size(), length - at), pattern.substr(0, length - at));
        cases.push_back(text);
      }
    }
  }
  cases.push_back(std::string(255, '|'));
  cases.push_back(std::string(255, '`'));
  // The text starts at 1, as behind a length byte, and the longest one ends at 255. That leaves 64
  // bytes of markers for a scan that runs too far.
  uint8_t buffer[256 + 64];
  for (const char* behind : {"|", "ab`"}) {
    for (const std::string& text : cases) {
      SCOPED_TRACE("text \"" + text + "\", then \"" + behind + "\" repeated");
      for (size_t i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<uint8_t>(behind[i % std::strlen(behind)]);
      std::memcpy(buffer + 1, text.data(), text.size());
      const TextView view{buffer + 1, text.size()};
      // StripColorCodes is the yardstick here; its own results are pinned by the table in the test
      // above.
      const size_t expected = StripColorCodes(view).Length;
      ASSERT_EQ(VisibleLength(view), expected);
      ASSERT_EQ(VisibleLengthPlain(view), expected);
    }
  }
}

TEST(FormatLastCall, AgreesWithTheCalendarOnEveryDay) {
  using namespace std::chrono;
  for (int32_t day = 0; day <= INT32_MAX / 86400; ++day) {
    year_month_day ymd{sys_days{days{day}}};
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02u/%02u/%02d", unsigned(ymd.month()), unsigned(ymd.day()),
                  int(ymd.year()) % 100);
    // On the last day the second time checked is INT32_MAX itself, since day * 86400 + 86399 would
    // overflow an int32_t.
    for (int32_t second : {day * 86400, day == INT32_MAX / 86400 ? INT32_MAX : day * 86400 + 86399}) {
      ShortString<8> text = FormatLastCall(second);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(text.Chars), text.Length), expected) << "second " << second;
    }
  }
}

// The name is filled to 34 columns but keeps two blanks behind it as long as they fit in 37:
// length 33 still gets 2, 36 gets 1, 37 none. The location is filled to 31 with no such gap.
// Lengths past the column must give 0; an unsigned subtraction without a check would wrap to a
// huge count.
TEST(Padding, FillsTheNameAndLocationColumns) {
  const struct {
    size_t Visible;
    size_t Name;
    size_t Location;
  } cases[] = {
      {0, 34, 31},  {5, 29, 26},  {8, 26, 23}, {30, 4, 1},  {31, 3, 0},  {32, 2, 0},
      {33, 2, 0},   {34, 2, 0},   {35, 2, 0},  {36, 1, 0},  {37, 0, 0},  {40, 0, 0},
      {255, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("visible length " + std::to_string(c.Visible));
    EXPECT_EQ(NamePadding(c.Visible), c.Name);
    EXPECT_EQ(LocationPadding(c.Visible), c.Location);
  }
}

}  // namespace
