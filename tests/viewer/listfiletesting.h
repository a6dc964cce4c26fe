// What the list file's tests share: a list named on the command line, the
// line musterly-view writes for it, and lists of many rows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "list.h"
#include "scratch.h"
#include "viewer.h"

inline ListSource SourceAt(const char* path) {
  ListSource source = {};
  EXPECT_TRUE(NameListFile(source, path));
  return source;
}

// The host path of name in the folder, its parts as the system joins them.
inline std::string PathIn(const ScratchFolder& folder, std::string name) {
  for (char& c : name) {
    if (c == '/') c = HostSeparator;
  }
  return folder.Path + HostSeparator + name;
}

// The line musterly-view writes for a FILE named on the command line.
inline std::string FileLine(const ScratchFolder& folder, const std::string& name, const std::string& rest) {
  return "musterly-view: " + name + ": " + name + " -> " + PathIn(folder, name) + ": " + rest + "\n";
}

inline std::string Bytes(const MappedList& list) {
  return std::string(reinterpret_cast<const char*>(list.Bytes), static_cast<size_t>(list.Size));
}

// Rows of "line" with CR LF over several pages.
inline std::string Lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  return bytes;
}
