// How a POSIX system spells a path and words what differs: one separator,
// one root, drive letters only as the links a sysop makes in the working
// folder, and permission bits for the DOS read-only attribute.
#pragma once

// A drive letter may be reached through a link or folder named x: or X: in
// the working folder (names may hold a colon here).
constexpr bool DriveLinks = true;
// The system has no drives of its own: an unmapped drive letter stands for the root.
constexpr bool SystemDrives = false;
// A folder opens for reading like a file: what the open finds says what it is.
constexpr bool OpenRefusesFolders = false;
// A signal interrupts the call it arrives in (EINTR): nothing to look for between calls.
constexpr bool EventsOnlyNoted = false;
// A file is published by a second name (a link): its temporary name is removed after.
constexpr bool PublishKeepsTemp = true;
// A file is renamed over whoever holds it open.
constexpr bool OpenFilesBlockReplacing = false;
// Host paths are bytes, and a failure line may reach a terminal of any
// character set (on an 8-bit one a UTF-8 byte from 0x80 to 0x9F is a
// control): every byte beyond ASCII is shown as \xNN.
constexpr bool ShowsPathLetters = false;
// The DOS read-only attribute as this system has it, and what lifts it.
constexpr char ReadOnlyReason[] = "read-only (no write permission bit is set)";
constexpr char MakeWritableHint[] = "give it write permission (chmod u+w)";
// What a replacement keeps of the old file beside its owner.
constexpr char PermissionsWords[] = "permissions";
// The step of following a link that failed.
constexpr char FollowLinkWords[] = "reading the link";
