// How a POSIX system spells a path: one separator, one root, and drive
// letters only as the links a sysop makes in the working folder.
#pragma once

// The separator between a host path's components.
constexpr char HostSeparator = '/';
// A drive letter may be reached through a link or folder named x: or X: in
// the working folder (names may hold a colon here).
constexpr bool DriveLinks = true;
// The system has no drives of its own: an unmapped drive letter stands for the root.
constexpr bool SystemDrives = false;
