// The key decoder on arbitrary terminal bytes. Every decode stays within the
// bytes it was given and yields a well-formed key; a decode that is complete
// does not change when more bytes or the timeout come; and the keys of a
// stream are the same whether it arrives whole or in pieces (the first byte
// picks the piece sizes), with the timeout only when the stream has ended.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "keydecode.h"

namespace {

void CheckShape(const KeyDecode& key, size_t count, bool timedOut) {
  REQUIRE(key.Consumed <= count);
  REQUIRE(key.KeyCount >= 0 && key.KeyCount <= 2);
  // Nothing consumed means "more bytes needed": never for no bytes or after the timeout.
  if (key.Consumed == 0) REQUIRE(key.KeyCount == 0 && (count == 0 || !timedOut));
  if (timedOut && count > 0) REQUIRE(key.Consumed > 0);
  if (key.KeyCount == 1) REQUIRE(key.Keys[0] != 0);
  if (key.KeyCount == 2) REQUIRE(key.Keys[0] == 0 && key.Keys[1] != 0);
}

bool Same(const KeyDecode& a, const KeyDecode& b) {
  if (a.Consumed != b.Consumed || a.KeyCount != b.KeyCount) return false;
  for (int i = 0; i < a.KeyCount; ++i) {
    if (a.Keys[i] != b.Keys[i]) return false;
  }
  return true;
}

// The keys of a stream as the reader takes them: decode while bytes are
// pending, wait when more are needed, decode with the timeout once the stream
// has ended.
struct KeyStream {
  uint8_t Keys[8192];
  size_t Count;
};

void Emit(KeyStream& out, const KeyDecode& key) {
  for (int i = 0; i < key.KeyCount; ++i) {
    REQUIRE(out.Count < sizeof out.Keys);
    out.Keys[out.Count++] = key.Keys[i];
  }
}

// Decodes the pending bytes [start, end) until it has to wait for more; ended
// says no more will come.
void Drain(const uint8_t* bytes, size_t& start, size_t end, bool ended, KeyStream& out) {
  while (start < end) {
    const size_t count = end - start;
    KeyDecode key = DecodeKey(bytes + start, count, false);
    CheckShape(key, count, false);
    if (key.Consumed == 0) {
      if (!ended) return;
      key = DecodeKey(bytes + start, count, true);
      CheckShape(key, count, true);
    }
    Emit(out, key);
    start += key.Consumed;
  }
}

KeyStream Whole, Pieces;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pieceSeed = data[0];
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;
  if (count > 4096) return 0;

  // One decode of the front at every length: once complete it stays the same,
  // with or without the timeout.
  KeyDecode settled{};
  bool haveSettled = false;
  for (size_t n = 0; n <= count && n <= 40; ++n) {
    KeyDecode waiting = DecodeKey(bytes, n, false);
    CheckShape(waiting, n, false);
    KeyDecode timed = DecodeKey(bytes, n, true);
    CheckShape(timed, n, true);
    if (waiting.Consumed > 0) {
      REQUIRE(Same(waiting, timed));
      if (haveSettled) {
        REQUIRE(Same(waiting, settled));
      } else {
        settled = waiting;
        haveSettled = true;
      }
    } else {
      REQUIRE(!haveSettled);
    }
  }

  Whole.Count = 0;
  size_t start = 0;
  Drain(bytes, start, count, true, Whole);
  REQUIRE(start == count);

  Pieces.Count = 0;
  start = 0;
  size_t arrived = 0;
  uint32_t state = pieceSeed * 2654435761u + 1;
  while (arrived < count) {
    state = state * 1103515245u + 12345u;
    size_t piece = 1 + (state >> 16) % 7;
    if (piece > count - arrived) piece = count - arrived;
    arrived += piece;
    Drain(bytes, start, arrived, arrived == count, Pieces);
  }
  REQUIRE(start == count);
  REQUIRE(Whole.Count == Pieces.Count);
  REQUIRE(std::memcmp(Whole.Keys, Pieces.Keys, Whole.Count) == 0);
  return 0;
}
