// The terminal's character set on a POSIX system: MUSTERLY_CHARSET, else the
// codeset of the locale the environment names (nl_langinfo(CODESET) under
// setlocale(LC_CTYPE, "")), and an 8-bit set's characters through iconv.
// The program's own locale stays "C" throughout: only the name is read.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>

#include "posixstate.h"

namespace {

void CopyName(const char* from, char (&name)[CharsetNameCapacity]) {
  std::strncpy(name, from != nullptr ? from : "", sizeof name - 1);
  name[sizeof name - 1] = 0;
}

// The code point of one byte of the set, 0 when it is no character alone.
uint32_t CodePointOf(iconv_t converter, uint8_t byte) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inAt = in;
  char* outAt = reinterpret_cast<char*>(out);
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      sizeof out - outLeft != 4) {
    return 0;
  }
  return static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 | static_cast<uint32_t>(out[2]) << 16 |
         static_cast<uint32_t>(out[3]) << 24;
}

}  // namespace

void FindTerminalCharset(char (&name)[CharsetNameCapacity], bool& fromSetting) {
  const char* setting = getenv("MUSTERLY_CHARSET");
  fromSetting = setting != nullptr && setting[0] != 0;
  if (fromSetting) {
    CopyName(setting, name);
    return;
  }
  name[0] = 0;
  char kept[256];
  const char* current = setlocale(LC_CTYPE, nullptr);
  std::strncpy(kept, current != nullptr ? current : "C", sizeof kept - 1);
  kept[sizeof kept - 1] = 0;
  // A locale the system does not have names no set: the terminal is taken as UTF-8.
  if (setlocale(LC_CTYPE, "") != nullptr) CopyName(nl_langinfo(CODESET), name);
  setlocale(LC_CTYPE, kept);
}

bool ReadEightBitSet(const char* name, uint32_t (&codePoints)[128]) {
  const iconv_t converter = iconv_open("UTF-32LE", name);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Only a set that holds ASCII as it is, one byte a character, is an 8-bit set.
  bool ascii = true;
  for (int byte = 0x20; byte < 0x7F && ascii; ++byte) {
    ascii = CodePointOf(converter, static_cast<uint8_t>(byte)) == static_cast<uint32_t>(byte);
  }
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    codePoints[byte - 0x80] = ascii ? CodePointOf(converter, static_cast<uint8_t>(byte)) : 0;
  }
  iconv_close(converter);
  return ascii;
}
