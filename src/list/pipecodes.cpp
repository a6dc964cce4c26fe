// The pipe-code rules: what a text shows once its codes are obeyed, its
// visible length, and the writer that sends a text's plain pieces and colour
// changes to any target.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "list.h"

namespace {

// Texts are measured 16 bytes at a time.
constexpr size_t Block = 16;

// Bit i set where byte i of the 16 at bytes is a code marker ('|' or '`').
uint32_t MarkerMaskPlain(const uint8_t* bytes) {
  uint32_t found = 0;
  for (uint32_t i = 0; i < Block; ++i) {
    found |= static_cast<uint32_t>(bytes[i] == '|' || bytes[i] == '`') << i;
  }
  return found;
}

#if defined(__SSE2__)
uint32_t MarkerMaskSse2(const uint8_t* bytes) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i bars = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('|'));
  const __m128i graves = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('`'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(bars, graves)));
}
constexpr uint32_t (*MarkerMask)(const uint8_t*) = MarkerMaskSse2;
#else
constexpr uint32_t (*MarkerMask)(const uint8_t*) = MarkerMaskPlain;
#endif

// The visible length, as StripColorCodes counts it: the markers of each
// 32 bytes come as a bit mask, walked lowest first. A marker drops itself and
// the two characters after it; markers among those characters are dropped
// with them, so they are masked off, here and at the start of the next 32
// bytes. Only the last code can reach past the end of the text: what it
// drops there is given back at the end.
template <uint32_t (*Mask)(const uint8_t*)>
[[gnu::always_inline]] inline size_t MeasureVisible(TextView text) {
  size_t dropped = 0;
  size_t resume = 0;  // the index behind the last code dropped
  for (size_t base = 0; base < text.Length; base += 2 * Block) {
    uint64_t found = Mask(text.Chars + base) | uint64_t(Mask(text.Chars + base + Block)) << Block;
    const size_t left = text.Length - base;
    if (left < 2 * Block) found &= (uint64_t(1) << left) - 1;
    if (resume > base) found &= ~uint64_t(0) << (resume - base);
    while (found != 0) {
      resume = base + static_cast<size_t>(std::countr_zero(found)) + 3;
      dropped += 3;
      found &= ~uint64_t(0) << (resume - base);  // resume - base is at most 34
    }
  }
  if (resume > text.Length) dropped -= resume - text.Length;
  return text.Length - dropped;
}

}  // namespace

ShortString<255> StripColorCodes(TextView text) {
  ShortString<255> visible;  // only the characters it counts are written
  visible.Length = 0;
  size_t i = 0;
  while (i < text.Length) {
    uint8_t c = text.Chars[i];
    if (c == '|' || c == '`') {
      i += 3;  // the marker and the two characters of its code
      continue;
    }
    if (visible.Length < sizeof(visible.Chars)) visible.Chars[visible.Length++] = c;
    ++i;
  }
  return visible;
}

size_t VisibleLength(TextView text) { return MeasureVisible<MarkerMask>(text); }

size_t VisibleLengthPlain(TextView text) { return MeasureVisible<MarkerMaskPlain>(text); }

void WriteColoredTo(const ColorTarget& target, const char* text, size_t length) {
  ForEachColoredPiece(
      text, length,
      [&](const char* piece, size_t count) {
        target.PutText(target.Context, piece, count);
        return true;
      },
      [&](int number) {
        if (number <= 15) {
          target.SetForeground(target.Context, number);
        } else {
          target.SetBackground(target.Context, number - 16);
        }
        return true;
      });
}
