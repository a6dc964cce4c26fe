// A read-only file read through one large buffer: records positioned to
// explicitly cost no system call while they fall in the buffer.
#include "host.h"
#include "platform.h"
#include "reading.h"

namespace {

// Fills the buffer from offset with as much of the file as is there; returns
// the reason of a read that failed ("" when the end was reached or the buffer filled).
const char* FillBuffer(ReadBuffer& buffer, int64_t offset) {
  buffer.Start = offset;
  buffer.Count = 0;
  const char* reason = "";
  ReadAvailable(buffer.File, offset, buffer.Data, sizeof buffer.Data, buffer.Count, reason);
  return reason;
}

// The size as last seen; a size that cannot be asked reads as -1, an empty file.
void UpdateSize(ReadBuffer& buffer) {
  if (Failed(FileSize(buffer.File, buffer.Size))) buffer.Size = -1;
}

}  // namespace

IoResult OpenReadBuffer(const char* dosName, size_t dosLength, ReadBuffer& buffer) {
  buffer.Position = 0;
  buffer.Start = 0;
  buffer.Count = 0;
  const IoResult result = OpenForReading(dosName, dosLength, buffer.File);
  if (Failed(result)) return result;
  // The size the open looked at is the size now.
  buffer.Size = buffer.File.SizeAtOpen;
  if (!buffer.File.SizeTold) UpdateSize(buffer);
  return IoOk;
}

bool ReadBufferAtEnd(ReadBuffer& buffer) {
  if (buffer.Position < buffer.Size) return false;
  // The file may have grown since it was opened, or its size may read short
  // of its content (some special and network file systems say 0): a read at
  // the end tells what is there, and what it finds counts.
  const bool inside = buffer.Position >= buffer.Start &&
                      buffer.Position < buffer.Start + static_cast<int64_t>(buffer.Count);
  // A read that fails is not the end: the next read reports it.
  if (!inside && FillBuffer(buffer, buffer.Position)[0] != '\0') return false;
  const int64_t found = buffer.Start + static_cast<int64_t>(buffer.Count);
  if (found <= buffer.Position) return true;
  buffer.Size = found;
  return false;
}

IoResult ReadBufferView(ReadBuffer& buffer, int64_t offset, size_t count, const uint8_t*& bytes) {
  buffer.Position = offset + static_cast<int64_t>(count);
  bytes = nullptr;
  if (count > sizeof buffer.Data) {
    return RecordFileFailure(buffer.File, DosReadFault, "a record of %zu bytes is larger than the buffer", count);
  }
  bool inside = offset >= buffer.Start &&
                offset + static_cast<int64_t>(count) <= buffer.Start + static_cast<int64_t>(buffer.Count);
  if (!inside) {
    const char* reason = FillBuffer(buffer, offset);
    if (buffer.Count < count && reason[0] != '\0') {
      return RecordFileFailure(buffer.File, DosReadFault, "reading: %s", reason);
    }
    if (buffer.Count < count) {
      return RecordShortRead(buffer.File, offset, count, buffer.Count);
    }
  }
  bytes = buffer.Data + (offset - buffer.Start);
  return IoOk;
}

IoResult ReadBufferRecords(ReadBuffer& buffer, int64_t offset, size_t recordSize, size_t& count,
                           const uint8_t*& records) {
  count = 0;
  const IoResult result = ReadBufferView(buffer, offset, recordSize, records);
  if (Failed(result)) return result;
  const int64_t size = static_cast<int64_t>(recordSize);
  const int64_t inBuffer = (buffer.Start + static_cast<int64_t>(buffer.Count) - offset) / size;
  const int64_t beforeEnd = buffer.Size > offset ? (buffer.Size - offset + size - 1) / size : 1;
  count = static_cast<size_t>(inBuffer < beforeEnd ? inBuffer : beforeEnd);
  buffer.Position = offset + static_cast<int64_t>(count) * size;
  return IoOk;
}

void CloseReadBuffer(ReadBuffer& buffer) { CloseFile(buffer.File); }

