// Inside the host: links followed to a file's final target, group
// membership, and the signal hold of a commit.
#pragma once

#include <signal.h>

#include "host.h"

// Follows symbolic links from file.Path to the final target, which need not
// exist yet. Each link must belong to the caller or to root (else denied, 5).
IoResult FollowLinks(HostFile& file);
// True when the caller is a member of the group.
bool InGroup(gid_t group);
// Holds back every signal but a crash's; ReleaseSignals puts the mask back.
void HoldSignals(sigset_t& previous);
void ReleaseSignals(const sigset_t& previous);
