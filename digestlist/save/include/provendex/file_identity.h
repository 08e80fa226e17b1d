// What makes a file the file the user knows, beyond its bytes: owner, group,
// permission bits, extended attributes (ACLs are among them) and the one name
// it has. A new file renamed over an old one keeps that only where all of it
// can be given to the new file.
#pragma once

#include <sys/stat.h>

#include <string>

namespace provendex {

// True when a new file renamed over `target` (whose status is `existing`, in
// a folder whose status is `folder`) would still be the file the user has:
// the target has no other name, and the folder lets this user replace it.
bool RenameMayKeepIdentity(const struct stat& existing, const struct stat& folder);

// Gives the open file `fd` the owner, group, permission bits and extended
// attributes of `target`, and takes away any attribute the target has not
// (an ACL inherited from the folder). False when any of it could not be given.
bool GiveIdentity(int fd, const std::string& target, const struct stat& existing);

}  // namespace provendex
