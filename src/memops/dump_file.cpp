// Dump files. A dump taken before programming is the user's only copy of what the chip held,
// so a dump that stops half way (a full disk, a fatal stop, Ctrl-C) must leave the user's
// earlier file as it was, never a short file that looks like a complete image. The bytes go
// into a temporary file in the same directory (a rename is atomic only within one file
// system) and the rename onto the user's name comes after fsync.
#include "memops/dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "memops/pass_common.h"
#include "run/open_files.h"

namespace {

// The dump being written: its temporary file and the path the rename puts it at. An empty
// temp_path means the dump goes straight into its target, a device or a pipe that a rename
// must never replace.
std::string temp_path;
std::string target_path;

// What fopen "wb" gives a new file.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A rename only reaches the disk with its directory.
void sync_directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The file a symbolic link names when that file does not exist yet (a dangling link, as a
// user may leave to steer dumps elsewhere): "wb" would create it there, and so must the
// rename. Follows a chain of links; false when name is no link or the chain does not end.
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
        if (length < 0)
            return false;
        std::string next(buffer, static_cast<size_t>(length));
        size_t slash = path.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return false;
}

}  // namespace

FILE* create_dump_file(const char* name)
{
    temp_path.clear();
    target_path = name;

    struct stat existing;
    bool exists = stat(name, &existing) == 0;
    if (exists) {
        // A read-only file must not be replaced behind its owner's back by the rename.
        if (S_ISDIR(existing.st_mode) || access(name, W_OK) != 0)
            return nullptr;
        // A device or a pipe (/dev/null, a FIFO) is written in place, as fopen does: a rename
        // would replace the device node itself.
        if (!S_ISREG(existing.st_mode))
            return open_file(name, "wb");
        // Through a symbolic link the rename replaces the file it points to, not the link.
        char resolved[PATH_MAX];
        if (realpath(name, resolved) == nullptr)
            return nullptr;
        target_path = resolved;
    } else {
        std::string link_target;
        if (dangling_link_target(name, &link_target))
            target_path = link_target;
    }

    size_t slash = target_path.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string pattern = target_path.substr(0, base) + "." + target_path.substr(base) + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
    // The replaced file keeps its owner and its mode, as it would when emptied and rewritten.
    // Only root may hand a file to another owner (the tool often runs as root for the port);
    // anyone else already owns the file or keeps the new one as their own.
    if (exists && fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    }
    mode_t mode = exists ? existing.st_mode & 07777 : new_file_mode();
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        return nullptr;
    }
    temp_path = pattern;
    register_open_file(file, name, temp_path.c_str());
    return file;
}

void dump_write_failed(const char* name)
{
    stop_on_file_error("Cannot write file", name);
}

void commit_dump_file(FILE* file, const char* name)
{
    if (std::fflush(file) != 0 || std::ferror(file))
        dump_write_failed(name);
    if (temp_path.empty())
        return;
    if (fsync(fileno(file)) != 0 || std::rename(temp_path.c_str(), target_path.c_str()) != 0)
        dump_write_failed(name);
    commit_temp_file(file);
    temp_path.clear();
    sync_directory_of(target_path);
}
