// How Windows spells a path and words what differs: the backslash, drive
// letters of its own, and the read-only attribute.
#pragma once

// Drive letters are Windows' own: no link or folder named "x:" can exist.
constexpr bool DriveLinks = false;
// An unmapped drive letter is that Windows drive itself.
constexpr bool SystemDrives = true;
// A folder does not open as a file: its attributes say what stood there.
constexpr bool OpenRefusesFolders = true;
// Windows has no signals: a console event is only noted, from a thread of
// the console's own, and looked for after each call.
constexpr bool EventsOnlyNoted = true;
// A file is published by renaming its temporary: no name is left behind.
constexpr bool PublishKeepsTemp = false;
// Windows replaces no file another program holds open, even for a moment:
// a rename over one is tried again within the host's wait.
constexpr bool OpenFilesBlockReplacing = true;
// Host paths are UTF-8 text made from the system's own UTF-16 names: a
// failure line shows their letters as they are (the console is given them
// as UTF-16), escaping only what is no letter.
constexpr bool ShowsPathLetters = true;
// The DOS read-only attribute as this system has it, and what lifts it.
constexpr char ReadOnlyReason[] = "read-only (the read-only attribute is set)";
constexpr char MakeWritableHint[] = "clear its read-only attribute (attrib -r)";
// What a replacement keeps of the old file.
constexpr char PermissionsWords[] = "attributes";
// The step of following a link that failed.
constexpr char FollowLinkWords[] = "following the link";
