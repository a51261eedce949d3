// Two names of one file, by the file they reach or the path they will reach.
#include "base/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

bool dangling_link_target(const std::string& name, std::string* target)
{
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (lstat(path.c_str(), &link) != 0) {
            if (hops == 0)
                return false;   // name itself does not exist: no link at all
            *target = path;
            return true;
        }
        if (!S_ISLNK(link.st_mode))
            return false;   // the chain ends in something that exists: not dangling
        char buffer[PATH_MAX];
        ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0)
            return false;
        std::string next(buffer, static_cast<size_t>(length));
        size_t slash = path.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return false;
}

namespace {

// name with its folder resolved (".", "..", symbolic links), for a file that need not exist:
// through a dangling link, the file that a write creates.
std::string resolved_path(const std::string& given)
{
    char path[PATH_MAX];
    if (realpath(given.c_str(), path) != nullptr)
        return path;
    std::string name = given;
    std::string link_target;
    if (dangling_link_target(given, &link_target))
        name = link_target;
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    if (realpath(folder.c_str(), path) == nullptr)
        return name;
    return std::string(path) + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

bool same_file(const char* a, const char* b)
{
    struct stat first, second;
    if (stat(a, &first) == 0 && stat(b, &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return resolved_path(a) == resolved_path(b);
}
