// Whether two names reach one file, for a file that need not exist yet (a dump's target).
#pragma once

#include <string>

// The same file now (device and inode), or the same path once it exists: the folders resolved
// (".", "..", symbolic links, and a dangling link to the file it will create) and the last
// names equal.
bool same_file(const char* a, const char* b);

// The file a symbolic link names when that file does not exist yet (a dangling link, as a user
// may leave to steer dumps elsewhere), where a write through the link creates it. Follows a
// chain of links; false when name is no link or the chain does not end.
bool dangling_link_target(const std::string& name, std::string* target);
