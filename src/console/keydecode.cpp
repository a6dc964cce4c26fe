// Terminal key bytes to DOS key bytes. The sequences follow xterm's
// "ctlseqs" (CSI and SS3 cursor and function keys, VT220 "n~" keys with
// ";modifier"), rxvt's "n^"/"n$" and lower-case a..d arrows, and the Linux
// console's "ESC [ [ A".."E" for F1..F5; the marks of a bracketed paste.
#include "keydecode.h"

#include "console.h"
#include "cp437.h"

namespace {

constexpr uint8_t Escape = 27;
// Longest escape sequence taken apart; beyond this it is garbage and dropped.
// A key's sequence with every modifier is some ten bytes ("ESC [ 1 5 ; 8 ~"):
// 32 leaves room for any terminal's, and bounds what a stuck sequence holds.
constexpr size_t MaxSequence = 32;

// One row of a mapping to a PC scan code.
struct ScanMap {
  unsigned From;
  uint8_t Scan;
};

// Final bytes of CSI and SS3 sequences (xterm, with rxvt's shifted and
// control arrows a..d).
constexpr ScanMap FinalScans[] = {
    {'A', ScanUp}, {'B', ScanDown}, {'C', ScanRight}, {'D', ScanLeft}, {'H', ScanHome}, {'F', ScanEnd},
    {'P', ScanF1}, {'Q', ScanF2}, {'R', ScanF3}, {'S', ScanF4},
    {'a', ScanUp}, {'b', ScanDown}, {'c', ScanRight}, {'d', ScanLeft},
};

// VT220 key numbers of "CSI n ~" (also rxvt's "n^" and "n$").
constexpr ScanMap NumberScans[] = {
    {1, ScanHome},  {2, ScanInsert}, {3, ScanDelete}, {4, ScanEnd},
    {5, ScanPageUp}, {6, ScanPageDown}, {7, ScanHome}, {8, ScanEnd},
    {11, ScanF1},   {12, ScanF2},    {13, ScanF3},    {14, ScanF4},   {15, ScanF5},
    {17, ScanF6},   {18, ScanF7},    {19, ScanF8},    {20, ScanF9},   {21, ScanF10},
    {23, ScanF11},  {24, ScanF12},
};

// Linux console function keys: "ESC [ [" and a letter.
constexpr ScanMap LinuxScans[] = {
    {'A', ScanF1}, {'B', ScanF2}, {'C', ScanF3}, {'D', ScanF4}, {'E', ScanF5},
};

// The scan code mapped from key in table, or 0 when it has none.
template <size_t N>
uint8_t FindScan(const ScanMap (&table)[N], unsigned key) {
  for (const ScanMap& row : table) {
    if (row.From == key) return row.Scan;
  }
  return 0;
}

KeyDecode NeedMore() { return {0, 0, {0, 0}, NoPasteMark}; }
KeyDecode Drop(size_t consumed) { return {consumed, 0, {0, 0}, NoPasteMark}; }
KeyDecode Plain(size_t consumed, uint8_t key) { return {consumed, 1, {key, 0}, NoPasteMark}; }

// An extended key, or dropped when scan is 0 (no such key).
KeyDecode Extended(size_t consumed, uint8_t scan) {
  if (scan == 0) return Drop(consumed);
  return {consumed, 2, {0, scan}, NoPasteMark};
}

// A sequence cut off by the end of the buffer: wait, or drop what is there.
KeyDecode Unfinished(size_t count, bool timedOut) {
  return timedOut ? Drop(count) : NeedMore();
}

// True when the parameter bytes are plain numbers (digits, ';' and ':'),
// which is all a key ever sends; '<', '=', '>', '?' mark private reports.
bool NumericParameters(const uint8_t* parameters, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = parameters[i];
    if (b > ';') return false;
  }
  return true;
}

// The first parameter's value; 0 when it is empty.
unsigned FirstNumber(const uint8_t* parameters, size_t length) {
  unsigned value = 0;
  for (size_t i = 0; i < length && parameters[i] >= '0' && parameters[i] <= '9'; ++i) {
    if (value < 1000) value = value * 10 + (parameters[i] - '0');
  }
  return value;
}

// ESC '[' or ESC 'O' and what follows: parameters 0x30-0x3F, intermediates
// 0x20-0x2F, one final byte 0x40-0x7E.
KeyDecode DecodeSequence(const uint8_t* bytes, size_t count, bool timedOut) {
  const bool csi = bytes[1] == '[';
  const size_t limit = count < MaxSequence ? count : MaxSequence;

  if (csi && count >= 3 && bytes[2] == '[') {
    if (count == 3) return Unfinished(count, timedOut);
    const uint8_t scan = FindScan(LinuxScans, bytes[3]);
    // "ESC [ [" is itself a complete CSI (final '['); only a Linux key letter
    // belongs to it.
    return scan != 0 ? Extended(4, scan) : Drop(3);
  }

  size_t i = 2;
  while (i < limit && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const size_t parameterEnd = i;
  const uint8_t* parameters = bytes + 2;
  const size_t parameterLength = parameterEnd - 2;

  // rxvt's "CSI n $" ends on what is otherwise an intermediate byte; it is
  // taken as final only right after a lone number.
  bool loneNumber = parameterLength > 0;
  for (size_t k = 0; k < parameterLength; ++k) {
    if (parameters[k] < '0' || parameters[k] > '9') loneNumber = false;
  }
  if (csi && loneNumber && i < limit && bytes[i] == '$') {
    return Extended(i + 1, FindScan(NumberScans, FirstNumber(parameters, parameterLength)));
  }

  while (i < limit && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  const bool intermediates = i > parameterEnd;

  if (i == limit) {
    if (limit == MaxSequence) return Drop(MaxSequence);
    return Unfinished(count, timedOut);
  }
  const uint8_t finalByte = bytes[i];
  if (finalByte < 0x40 || finalByte > 0x7E) {
    // Broken off by a byte that has no place in a sequence: drop what came
    // before it and let it decode on its own.
    return Drop(i);
  }
  const size_t length = i + 1;

  // An X10 mouse report, "CSI M" and three raw bytes.
  if (csi && finalByte == 'M' && parameterLength == 0 && !intermediates) {
    if (count < length + 3) return Unfinished(count, timedOut);
    return Drop(length + 3);
  }

  if (intermediates || !NumericParameters(parameters, parameterLength)) return Drop(length);
  if (csi && finalByte == '~' && parameterLength == 3) {
    const unsigned number = FirstNumber(parameters, parameterLength);
    if (number == 200) return {length, 0, {0, 0}, PasteStarts};
    if (number == 201) return {length, 0, {0, 0}, PasteEnds};
  }
  if (csi && (finalByte == '~' || finalByte == '^')) {
    return Extended(length, FindScan(NumberScans, FirstNumber(parameters, parameterLength)));
  }
  return Extended(length, FindScan(FinalScans, finalByte));
}

// A multi-byte UTF-8 character: its code page 437 byte, or dropped whole.
KeyDecode DecodeUtf8(const uint8_t* bytes, size_t count, bool timedOut) {
  const uint8_t lead = bytes[0];
  size_t length;
  uint32_t codePoint;
  uint32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return Drop(1);  // a continuation byte, or a lead no character uses
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == count) return Unfinished(count, timedOut);
    if ((bytes[i] & 0xC0) != 0x80) return Drop(i);
    codePoint = codePoint << 6 | (bytes[i] & 0x3F);
  }
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return Drop(length);  // overlong, beyond Unicode, or a surrogate
  }
  const int byte = Cp437FromCodePoint(codePoint);
  // The pictures of the control bytes are not typed as controls.
  if (byte < 32 || byte == 127) return Drop(length);
  return Plain(length, static_cast<uint8_t>(byte));
}

}  // namespace

KeyDecode DecodeKey(const uint8_t* bytes, size_t count, bool timedOut, const EightBitKeys* eightBit) {
  if (count == 0) return NeedMore();
  const uint8_t first = bytes[0];
  if (first == Escape) {
    if (count == 1) return timedOut ? Plain(1, Escape) : NeedMore();
    if (bytes[1] == '[' || bytes[1] == 'O') return DecodeSequence(bytes, count, timedOut);
    return Plain(1, Escape);  // Escape, then a key of its own (Alt-x, Escape twice)
  }
  if (first >= 0x80 && eightBit != nullptr) {
    const int byte = (*eightBit)[first - 0x80];
    return byte < 32 || byte == 127 ? Drop(1) : Plain(1, static_cast<uint8_t>(byte));
  }
  if (first >= 0x80) return DecodeUtf8(bytes, count, timedOut);
  switch (first) {
    case 0: return Drop(1);
    case 10: return Plain(1, 13);  // a raw terminal may send LF for Enter
    case 127: return Plain(1, 8);  // the Backspace key of most terminals
    default: return Plain(1, first);
  }
}
