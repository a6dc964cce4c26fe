// Code page 437 as the PC's character generator draws it, and its reverse.
#include "cp437.h"

#include <algorithm>
#include <array>

// Declared in the header without constexpr; defining it constexpr keeps its
// external linkage and lets the reverse table below be built at compile time.
constexpr char Cp437Utf8[256][4] = {
    // 0x00: the blank, then the pictures of the control bytes
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    // 0x10
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    // 0x20: ASCII
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    // 0x80: accented letters and currency
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    // 0x90
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    // 0xA0
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    // 0xB0: shades and box drawing
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    // 0xC0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    // 0xD0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    // 0xE0: Greek and mathematics
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    // 0xF0; the last one is the no-break space
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

namespace {

constexpr std::array<uint8_t, 256> Utf8Lengths() {
  std::array<uint8_t, 256> lengths{};
  for (int byte = 0; byte < 256; ++byte) {
    while (lengths[byte] < 4 && Cp437Utf8[byte][lengths[byte]] != 0) ++lengths[byte];
  }
  return lengths;
}

}  // namespace

// Declared in the header without constexpr, as the table above.
constexpr std::array<uint8_t, 256> Cp437Utf8Length = Utf8Lengths();
static_assert(Cp437Utf8Length[0] == 1 && Cp437Utf8Length[0x41] == 1 && Cp437Utf8Length[0xC4] == 3);

constexpr char Cp437Ascii[257] =
    // 0x00: the blank and the pictures of the control bytes
    " oo*****#o#MFdd*"
    "><|!PS-|^v><L-^v"
    // 0x20: ASCII, and the house
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    // 0x80: accented letters and currency
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    // 0xB0: shades and box drawing
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    // 0xE0: Greek and mathematics
    "asGpSsutFTOd8fen"
    "=+><||/~o..vn2# ";

namespace {

static_assert(Cp437Ascii[256] == 0, "the ASCII stand-ins are not 256 characters");

// Every stand-in is printable ASCII, and ASCII stands for itself.
constexpr bool AsciiIsSound() {
  for (int byte = 0; byte < 256; ++byte) {
    if (Cp437Ascii[byte] < 32 || Cp437Ascii[byte] > 126) return false;
    if (byte >= 32 && byte < 127 && Cp437Ascii[byte] != byte) return false;
  }
  return true;
}
static_assert(AsciiIsSound(), "an ASCII stand-in is no printable ASCII");

// One entry of the reverse table.
struct CodePointByte {
  uint32_t CodePoint;
  uint8_t Byte;
};

// The code point of a glyph string that holds exactly one UTF-8 character,
// or 0xFFFFFFFF when it holds anything else.
constexpr uint32_t GlyphCodePoint(const char* glyph) {
  const uint8_t lead = static_cast<uint8_t>(glyph[0]);
  int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0) return 0xFFFFFFFF;
  uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const uint8_t next = static_cast<uint8_t>(glyph[i]);
    if ((next & 0xC0) != 0x80) return 0xFFFFFFFF;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  if (glyph[length] != 0) return 0xFFFFFFFF;
  return codePoint;
}

// Byte 0 shows the same blank as 32, so only 1..255 go into the reverse.
constexpr int ReverseCount = 255;

constexpr std::array<CodePointByte, ReverseCount> BuildReverse() {
  std::array<CodePointByte, ReverseCount> table{};
  for (int byte = 1; byte < 256; ++byte) {
    table[byte - 1] = {GlyphCodePoint(Cp437Utf8[byte]), static_cast<uint8_t>(byte)};
  }
  std::sort(table.begin(), table.end(),
            [](const CodePointByte& a, const CodePointByte& b) { return a.CodePoint < b.CodePoint; });
  return table;
}

constexpr std::array<CodePointByte, ReverseCount> Reverse = BuildReverse();

// Every glyph is one well-formed character and no two bytes share one, so
// the reverse is a function.
constexpr bool ReverseIsSound() {
  for (int i = 0; i < ReverseCount; ++i) {
    if (Reverse[i].CodePoint == 0xFFFFFFFF) return false;
    if (i > 0 && Reverse[i - 1].CodePoint == Reverse[i].CodePoint) return false;
  }
  return GlyphCodePoint(Cp437Utf8[0]) == 0x20;
}
static_assert(ReverseIsSound(), "code page 437 glyph table is malformed or has duplicates");

}  // namespace

int Cp437FromCodePoint(uint32_t codePoint) {
  const CodePointByte* end = Reverse.data() + ReverseCount;
  const CodePointByte* found =
      std::lower_bound(Reverse.data(), end, codePoint,
                       [](const CodePointByte& entry, uint32_t cp) { return entry.CodePoint < cp; });
  if (found == end || found->CodePoint != codePoint) return -1;
  return found->Byte;
}
