// The replaced list's buffer: bytes gathered in it and written out behind
// those already in the new file, the same on every system.
#include <cstring>

#include "host.h"
#include "replacing.h"

// Count bytes wait in Data and belong in the file right behind the Written bytes already there.
// Appending copies into that buffer; reserving lends room in it to fill in place.
IoResult WriteOutReplace(ReplaceFile& file) {
  const IoResult result = WriteAt(file.File, file.Written, file.Data, file.Count);
  // After a failure Written and Count are unchanged, so the buffer still counts its bytes as
  // waiting.
  if (Failed(result)) return result;
  file.Written += static_cast<int64_t>(file.Count);
  file.Count = 0;
  return IoOk;
}

IoResult AppendReplace(ReplaceFile& file, const void* data, size_t count) {
  if (file.Count + count > sizeof file.Data) {
    IoResult result = WriteOutReplace(file);
    if (Failed(result)) return result;
    // A piece larger than the whole buffer goes straight to the file; the buffer was emptied just
    // before, which keeps the order.
    if (count > sizeof file.Data) {
      result = WriteAt(file.File, file.Written, data, count);
      if (!Failed(result)) file.Written += static_cast<int64_t>(count);
      return result;
    }
  }
  std::memcpy(file.Data + file.Count, data, count);
  file.Count += count;
  return IoOk;
}

IoResult ReserveReplace(ReplaceFile& file, size_t count, uint8_t*& room) {
  room = nullptr;
  if (count > sizeof file.Data) {
    return RecordFileFailure(file.File, DosWriteFault, "%zu bytes at once are more than the buffer holds", count);
  }
  if (file.Count + count > sizeof file.Data) {
    const IoResult result = WriteOutReplace(file);
    if (Failed(result)) return result;
  }
  // Count does not move here, so reserving again before the bytes are confirmed would give the
  // same room.
  room = file.Data + file.Count;
  return IoOk;
}
