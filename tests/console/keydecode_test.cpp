/*
 * Feeds DecodeKey the bytes a terminal sends and checks how many it consumes and which key bytes
 * it yields. The table tests one call per row, while the streams repeat the call, moving on by
 * Consumed, until the input is used up. A result has one of four shapes: one key byte, a zero
 * followed by a scan code, bytes consumed without a key, or nothing consumed because more input is
 * needed. The timeout flag settles input that could still grow.
 */
#include "keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

// A macro, so that it joins neighbouring literals. Ending the literal here also ends the hex
// escape, which would otherwise swallow a following hex digit; "\xc3" "A" in the table is split
// for the same reason.
#define ESC "\x1b"

namespace {

// One call and its expected outcome. Consumed 0 means the bytes must stay in the buffer until more
// arrive, and key fields past KeyCount are 0.
struct Case {
  const char* Name;
  // A std::string, so that a zero byte can be part of the input; such a row must give its length,
  // since construction from a bare literal stops at the zero.
  std::string Input;
  bool TimedOut;
  size_t Consumed;
  int KeyCount;
  uint8_t Key0;
  uint8_t Key1;
};

// Shorthands for the expected outcome.
Case Key(const char* name, std::string input, size_t consumed, uint8_t key, bool timedOut = false) {
  // The consumed count is given separately because the input may hold bytes of the next key: "ab"
  // yields 'a' and consumes 1.
  return {name, std::move(input), timedOut, consumed, 1, key, 0};
}
Case Ext(const char* name, std::string input, uint8_t scan) {
  // Expects the whole input to be used and two key bytes, 0 and the scan code: ESC "[A" consumes 3
  // and gives 0, 72. The input is copied, not moved, because its size is read later in the same
  // list.
  return {name, input, false, input.size(), 2, 0, scan};
}
Case Dropped(const char* name, std::string input, size_t consumed, bool timedOut = false) {
  // No key, yet a count above zero, so that a caller can step past bytes that mean nothing to it.
  return {name, std::move(input), timedOut, consumed, 0, 0, 0};
}
Case More(const char* name, std::string input) { return {name, std::move(input), false, 0, 0, 0, 0}; }

// Scan codes, the byte that follows the 0 of an extended key. F11 and F12 do not continue the run
// that ends with F10 at 68.
constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Home = 71, End = 79, PgUp = 73,
                  PgDn = 81, Ins = 82, Del = 83, F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63,
                  F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68, F11 = 133, F12 = 134;

// Modifiers are expected to vanish: ctrl-up, ESC "[1;5A", gives the same two bytes as plain up. An
// unfinished sequence appears both without the timeout, where it waits, and with it, where it is
// dropped whole; a lone escape is the exception and becomes key 27.
TEST(DecodeKey, Table) {
  // The counts show where decoding resumes. A paste start takes 6 bytes and leaves "hi"; a control
  // byte inside a sequence is left for the next call, so ESC "[1\r" consumes 3 of 4. Runaway
  // parameters stop at 32 of 42 bytes. A UTF-8 character cut short by ASCII gives up its own bytes
  // and keeps the letter. Characters the code page holds at bytes 1, 24 and 127 are dropped, since
  // those bytes would read as control keys.
  const Case cases[] = {
      // Plain keys
      Key("letter", "a", 1, 'a'),
      Key("letter then more", "ab", 1, 'a'),
      Key("space", " ", 1, ' '),
      Key("tilde", "~", 1, '~'),
      Key("enter CR", "\r", 1, 13),
      Key("enter LF", "\n", 1, 13),
      Key("backspace DEL", "\x7f", 1, 8),
      Key("backspace BS", "\b", 1, 8),
      Key("tab", "\t", 1, 9),
      Key("ctrl-A", "\x01", 1, 1),
      Key("ctrl-C is a plain key", "\x03", 1, 3),
      Dropped("NUL", std::string("\0a", 2), 1),

      // Escape
      More("escape, more may follow", ESC),
      Key("escape alone after timeout", ESC, 1, 27, true),
      Key("escape then letter", ESC "x", 1, 27),
      Key("escape then enter", ESC "\r", 1, 27),
      Key("escape escape", ESC ESC, 1, 27),
      Key("escape then UTF-8", ESC "\xc3\xa9", 1, 27),

      // Incomplete sequences
      More("CSI alone", ESC "["),
      Dropped("CSI alone after timeout", ESC "[", 2, true),
      Dropped("SS3 alone after timeout", ESC "O", 2, true),
      More("CSI with modifier, no final", ESC "[1;5"),
      Dropped("CSI with modifier after timeout", ESC "[1;5", 5, true),
      More("VT220 number, no tilde", ESC "[15"),
      More("Linux console prefix", ESC "[["),
      Dropped("Linux console prefix after timeout", ESC "[[", 3, true),
      More("X10 mouse report cut off", ESC "[M !"),
      Dropped("X10 mouse report cut off after timeout", ESC "[M !", 5, true),

      // xterm CSI
      Ext("xterm up", ESC "[A", Up),
      Ext("xterm down", ESC "[B", Down),
      Ext("xterm right", ESC "[C", Right),
      Ext("xterm left", ESC "[D", Left),
      Ext("xterm home", ESC "[H", Home),
      Ext("xterm end", ESC "[F", End),
      Ext("xterm ctrl-up", ESC "[1;5A", Up),
      Ext("xterm shift-left", ESC "[1;2D", Left),
      Ext("xterm alt-home", ESC "[1;3H", Home),
      Ext("xterm ctrl-shift-end", ESC "[1;6F", End),
      Ext("xterm shift-F1", ESC "[1;2P", F1),
      Ext("xterm ctrl-F4", ESC "[1;5S", F4),
      {"key then more", ESC "[Ax", false, 3, 2, 0, Up},

      // SS3
      Ext("SS3 up", ESC "OA", Up),
      Ext("SS3 down", ESC "OB", Down),
      Ext("SS3 right", ESC "OC", Right),
      Ext("SS3 left", ESC "OD", Left),
      Ext("SS3 home", ESC "OH", Home),
      Ext("SS3 end", ESC "OF", End),
      Ext("SS3 F1", ESC "OP", F1),
      Ext("SS3 F2", ESC "OQ", F2),
      Ext("SS3 F3", ESC "OR", F3),
      Ext("SS3 F4", ESC "OS", F4),
      Ext("SS3 ctrl-F1", ESC "O1;5P", F1),
      Ext("SS3 shift-F3, old form", ESC "O2R", F3),

      // VT220 CSI n ~
      Ext("VT220 1 home", ESC "[1~", Home),
      Ext("VT220 2 insert", ESC "[2~", Ins),
      Ext("VT220 3 delete", ESC "[3~", Del),
      Ext("VT220 4 end", ESC "[4~", End),
      Ext("VT220 5 page up", ESC "[5~", PgUp),
      Ext("VT220 6 page down", ESC "[6~", PgDn),
      Ext("VT220 7 home", ESC "[7~", Home),
      Ext("VT220 8 end", ESC "[8~", End),
      Ext("VT220 F1", ESC "[11~", F1),
      Ext("VT220 F2", ESC "[12~", F2),
      Ext("VT220 F3", ESC "[13~", F3),
      Ext("VT220 F4", ESC "[14~", F4),
      Ext("VT220 F5", ESC "[15~", F5),
      Ext("VT220 F6", ESC "[17~", F6),
      Ext("VT220 F7", ESC "[18~", F7),
      Ext("VT220 F8", ESC "[19~", F8),
      Ext("VT220 F9", ESC "[20~", F9),
      Ext("VT220 F10", ESC "[21~", F10),
      Ext("VT220 F11", ESC "[23~", F11),
      Ext("VT220 F12", ESC "[24~", F12),
      Ext("VT220 ctrl-delete", ESC "[3;5~", Del),
      Ext("VT220 shift-F5", ESC "[15;2~", F5),
      Ext("VT220 ctrl-alt-F12", ESC "[24;7~", F12),

      // rxvt
      Ext("rxvt ctrl-insert", ESC "[2^", Ins),
      Ext("rxvt shift-delete", ESC "[3$", Del),
      Ext("rxvt shift-home", ESC "[7$", Home),
      Ext("rxvt ctrl-page-down", ESC "[6^", PgDn),
      Ext("rxvt shift-up", ESC "[a", Up),
      Ext("rxvt ctrl-left", ESC "Od", Left),

      // Linux console
      Ext("Linux F1", ESC "[[A", F1),
      Ext("Linux F2", ESC "[[B", F2),
      Ext("Linux F3", ESC "[[C", F3),
      Ext("Linux F4", ESC "[[D", F4),
      Ext("Linux F5", ESC "[[E", F5),
      Dropped("Linux prefix, other letter", ESC "[[x", 3),

      // Other complete sequences are dropped whole
      Dropped("back tab", ESC "[Z", 3),
      Dropped("focus in", ESC "[I", 3),
      Dropped("focus out", ESC "[O", 3),
      Dropped("paste start", ESC "[200~hi", 6),
      Dropped("paste end", ESC "[201~", 6),
      Dropped("unknown VT220 number", ESC "[9~", 4),
      Dropped("VT220 F13", ESC "[25~", 5),
      Dropped("tilde without number", ESC "[~", 3),
      Dropped("SGR mouse press", ESC "[<0;10;5M", 10),
      Dropped("SGR mouse release", ESC "[<0;10;5m", 10),
      Dropped("X10 mouse report", ESC "[M !!a", 6),
      Dropped("device attributes reply", ESC "[?1;2c", 7),
      Dropped("mode report with $ intermediate", ESC "[1;2$y", 7),
      Dropped("private-marked arrow", ESC "[?A", 4),
      Dropped("SS3 unknown final", ESC "Ox", 3),
      Dropped("SS3 keypad 5", ESC "OE", 3),
      Dropped("sequence broken by a control byte", ESC "[1\r", 3),
      Dropped("runaway parameters", ESC "[" + std::string(40, '1'), 32),

      // UTF-8 the code page holds
      Key("e acute", "\xc3\xa9", 2, 130),
      Key("u umlaut", "\xc3\xbc", 2, 129),
      Key("pound sign", "\xc2\xa3", 2, 156),
      Key("sharp s", "\xc3\x9f", 2, 225),
      Key("no-break space", "\xc2\xa0", 2, 255),
      Key("box horizontal", "\xe2\x94\x80", 3, 196),
      Key("black square", "\xe2\x96\xa0", 3, 254),
      Key("e acute then more", "\xc3\xa9x", 2, 130),

      // UTF-8 the code page lacks, or whose glyph is a control byte's
      Dropped("euro sign", "\xe2\x82\xac", 3),
      Dropped("a macron", "\xc4\x81", 2),
      Dropped("emoji", "\xf0\x9f\x98\x80", 4),
      Dropped("smiley is byte 1", "\xe2\x98\xba", 3),
      Dropped("up arrow is byte 24", "\xe2\x86\x91", 3),
      Dropped("house is byte 127", "\xe2\x8c\x82", 3),

      // Malformed UTF-8
      Dropped("overlong two-byte lead", "\xc0\xaf", 1),
      Dropped("overlong three-byte", "\xe0\x80\xaf", 3),
      Dropped("surrogate", "\xed\xa0\x80", 3),
      Dropped("beyond U+10FFFF", "\xf4\x90\x80\x80", 4),
      Dropped("lead F5", "\xf5\x80", 1),
      Dropped("stray continuation", "\x80", 1),
      Dropped("raw CP437 byte", "\x82" "a", 1),
      Dropped("byte FF", "\xff", 1),
      Dropped("lead then ASCII", "\xc3" "A", 1),
      Dropped("three-byte cut by ASCII", "\xe2\x94" "A", 2),

      // Incomplete UTF-8
      More("two-byte lead alone", "\xc3"),
      Dropped("two-byte lead alone after timeout", "\xc3", 1, true),
      More("three-byte, two present", "\xe2\x94"),
      Dropped("three-byte, two present after timeout", "\xe2\x94", 2, true),
      More("four-byte, three present", "\xf0\x9f\x98"),
  };
  for (const Case& c : cases) {
    // Puts the row's name into a failure message; the loop then goes on to the remaining rows.
    SCOPED_TRACE(c.Name);
    const KeyDecode got =
        DecodeKey(reinterpret_cast<const uint8_t*>(c.Input.data()), c.Input.size(), c.TimedOut);
    // Entries past KeyCount are not read; 0 stands in for them, matching what the shorthands
    // store.
    const uint8_t gotKey0 = got.KeyCount > 0 ? got.Keys[0] : 0;
    const uint8_t gotKey1 = got.KeyCount > 1 ? got.Keys[1] : 0;
    // Compared as one tuple, so that a failure shows all four values together. The casts to int
    // make the keys print as numbers rather than characters.
    EXPECT_EQ(std::make_tuple(got.Consumed, got.KeyCount, int(gotKey0), int(gotKey1)),
              std::make_tuple(c.Consumed, c.KeyCount, int(c.Key0), int(c.Key1)));
  }
}

TEST(DecodeKey, EmptyBufferConsumesNothing) {
  // An array cannot have length zero, so it holds one byte that the length of 0 keeps out of play.
  // Even a timeout must not turn an empty buffer into a key or a drop.
  const uint8_t none[1] = {0};
  const KeyDecode got = DecodeKey(none, 0, true);
  EXPECT_EQ(got.Consumed, 0u);
  EXPECT_EQ(got.KeyCount, 0);
}

// The keys a whole burst of terminal input turns into, decoded call after
// call as the console does (timed out at the end: nothing else is coming).
TEST(DecodeKey, Streams) {
  struct Stream {
    const char* Name;
    std::string Input;
    std::string Keys;
  };
  // Keys lists raw key bytes, so the up arrow appears as \0 and H, which is 72. The first row's
  // length of 7 is explicit because of that zero: a, 0, 72, 130, 27, x, 13.
  const Stream streams[] = {
      {"mixed keys", "a" ESC "[A\xc3\xa9" ESC "x\r", std::string("a\0H\x82\x1bx\r", 7)},
      {"bracketed paste keeps the text", ESC "[200~hi" ESC "[201~", "hi"},
      {"mouse report leaves nothing", ESC "[<0;1;1M" ESC "[M !!q", "q"},
      {"escape typed twice", ESC ESC, "\x1b\x1b"},
      {"trailing half sequence is dropped", "z" ESC "[1;", "z"},
  };
  for (const Stream& s : streams) {
    SCOPED_TRACE(s.Name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.Input.data());
    size_t at = 0;
    std::string keys;
    while (at < s.Input.size()) {
      // The whole remainder is passed each time, so a sequence can be incomplete only at the very
      // end of the input, and the timeout flag can stay set throughout.
      const KeyDecode got = DecodeKey(bytes + at, s.Input.size() - at, true);
      // Must be fatal: with nothing consumed, the position would not move and the loop would never
      // end.
      ASSERT_GT(got.Consumed, 0u);
      // Appends byte by byte, which keeps the zero of an extended key. A dropped sequence adds
      // nothing but still moves the position.
      for (int k = 0; k < got.KeyCount; ++k) keys += char(got.Keys[k]);
      at += got.Consumed;
    }
    EXPECT_EQ(keys, s.Keys);
  }
}

}  // namespace
