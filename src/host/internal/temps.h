// The marked names of the temporary files beside a target, and the split of
// a path into its folder and name. Inside the host only.
#pragma once

#include <cstddef>

#include "host.h"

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
