// How Windows spells a path: the backslash, and drive letters of its own.
#pragma once

// The separator between a host path's components.
constexpr char HostSeparator = '\\';
// A colon is no part of a file name here: drive letters are never links in
// the working folder.
constexpr bool DriveLinks = false;
// An unmapped drive letter X: is the Windows drive X: itself.
constexpr bool SystemDrives = true;
