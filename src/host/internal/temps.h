// The marked names of the temporary files beside a target, their creation
// and the sweep of those a killed run left, and the split of a path into its
// folder and name: the same on every system. Inside the host only.
#pragma once

#include <cstddef>

#include "host.h"
#include "platform.h"

// The mark every temporary name carries: ".TARGET.musterly-tmp-XXXXXX". No
// other program names its files so, and the sweep touches nothing without it.
constexpr char TempMark[] = ".musterly-tmp-";
constexpr size_t TempSuffixLength = 6;
constexpr size_t TempNameCapacity = 256;

// A fresh temporary name for the target's base name; false when it does not fit.
bool MakeTempName(const char* base, char (&name)[TempNameCapacity]);
// True when name is a temporary name of the base name, mark and all.
bool IsTempNameOf(const char* name, const char* base);
// Splits a host path into its folder and its last name. False when there is no name.
bool SplitPath(const char* path, char (&dir)[HostPathCapacity], char (&name)[TempNameCapacity]);
// Creates a new file under a fresh temporary name of base in the folder
// (never over an existing name), marked live while this run holds it. A
// noted signal ends an interrupted try. False with the error.
bool CreateTempFile(const SystemHandle& folder, const char* folderPath, const char* base,
                    char (&name)[TempNameCapacity], SystemHandle& file, SysError& error);
// Removes the base's temporaries in the folder that are ours and dead: the
// mark in the name, a regular file owned by the caller, no live run marking
// it.
void RemoveStaleTemps(const SystemHandle& folder, const char* folderPath, const char* base);
// Flushes the folder, going on after an interruption; false with the error.
bool FlushFolder(const SystemHandle& folder, const char* folderPath, SysError& error);
