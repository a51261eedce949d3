// Dump files. A dump taken before programming is the user's only copy of what the chip held,
// so a dump that stops half way (a full disk, a fatal stop, Ctrl-C) must leave the user's
// earlier file as it was, never a short file that looks like a complete image. The bytes go
// into a temporary file in the same directory (a rename is atomic only within one file
// system) and the rename onto the user's name comes after fsync.
#include "memops/dump_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>

#include "base/file_reason.h"
#include "base/open_files.h"
#include "base/same_file.h"
#include "memops/pass_common.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace {

// The dump being written: its temporary file and the path the rename puts it at. An empty
// temp_path means the dump goes straight into its target, a device or a pipe that a rename
// must never replace.
std::string temp_path;
std::string target_path;

// What a dump of a name replaces and how: the path the rename puts it at, the file it
// replaces (when it exists), and whether it is written in place instead.
struct dump_target {
    std::string path;
    bool exists = false;
    struct stat existing = {};
    bool in_place = false;
};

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

// Where a dump of name goes and what it replaces. False, with errno saying why, when the name
// cannot take a dump: it is a directory, an existing file the user may not write, or a name the
// system cannot resolve (a loop of symbolic links).
bool find_dump_target(const char* name, dump_target* target)
{
    target->path = name;
    target->exists = stat(name, &target->existing) == 0;
    target->in_place = false;
    // Only a name that does not exist, or a link to one that does not, is a new file: a loop
    // of symbolic links (ELOOP), a path through a file (ENOTDIR) or a directory that may not
    // be searched cannot be written either, and the rename must not replace the link.
    if (!target->exists && errno != ENOENT)
        return false;
    if (!target->exists) {
        std::string link_target;
        if (dangling_link_target(name, &link_target))
            target->path = link_target;
        return true;
    }
    if (S_ISDIR(target->existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A read-only file must not be replaced behind its owner's back by the rename.
    if (access(name, W_OK) != 0)
        return false;
    // A device or a pipe (/dev/null, a FIFO) is written in place, as fopen does: a rename
    // would replace the device node itself.
    if (!S_ISREG(target->existing.st_mode)) {
        target->in_place = true;
        return true;
    }
    // Through a symbolic link the rename replaces the file it points to, not the link.
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr)
        return false;
    target->path = resolved;
    return true;
}

// A new temporary file beside the target, its path in *pattern; -1 (errno set) when the
// directory takes no new file.
int make_temp_beside(const dump_target& target, std::string* pattern)
{
    size_t slash = target.path.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    *pattern = target.path.substr(0, base) + "." + target.path.substr(base) + ".XXXXXX";
    return mkstemp(pattern->data());
}

// A FIFO's open for writing waits until a program opens it for reading, and without a
// reader the run would wait there unseen, the chip held in reset. The open is tried without
// waiting every 100 ms; after a second the wait is said, and Ctrl-C ends it. The time is
// real time, whatever clock the port's waits run on: the reader is another program.
FILE* open_fifo_for_dump(const char* name)
{
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    int fd = -1;
    while ((fd = open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno != ENXIO && errno != EINTR)
            return nullptr;
        if (platform_interrupted()) {
            errno = EINTR;
            return nullptr;
        }
        if (!told && std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
            console_notice(nullptr, "Waiting for a program to read %s (Ctrl-C stops)", name);
            told = true;
        }
        poll(nullptr, 0, 100);
    }
    // The pass's line then begins on a line of its own, below the waiting line.
    if (told)
        console_print("\n");
    // Once open, writes wait for the reader as a pipe's writes do.
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int reason = errno;
        close(fd);
        errno = reason;
        return nullptr;
    }
    register_open_file(file, name, "");
    return file;
}

}  // namespace

FILE* create_dump_file(const char* name)
{
    temp_path.clear();
    dump_target target;
    if (!find_dump_target(name, &target))
        return nullptr;
    target_path = target.path;
    if (target.in_place)
        return S_ISFIFO(target.existing.st_mode) ? open_fifo_for_dump(name) : open_file(name, "wb");

    std::string pattern;
    int fd = make_temp_beside(target, &pattern);
    if (fd < 0)
        return nullptr;
    // The replaced file keeps its owner and its mode, as it would when emptied and rewritten.
    // Only root may hand a file to another owner (the tool often runs as root for the port),
    // and anyone else only to a group of their own. Where the system refuses, the dump is kept
    // all the same as the user's own file, since losing it would be the worse fault; but the
    // user is told, as whoever shared the old file may not write the new one. The pass has
    // just begun its line, and its progress comes on the next.
    if (target.exists && fchown(fd, target.existing.st_uid, target.existing.st_gid) != 0) {
        const char* reason = file_reason(errno);
        console_print("Warning: %s now belongs to you: the owner and group of the file it replaces could "
                      "not be kept (%s)\n",
                      name, reason);
        if (command_line_style())
            console_notice("Warning", "%s now belongs to you: the owner and group of the file it replaces could "
                                      "not be kept (%s)",
                           name, reason);
    }
    mode_t mode = target.exists ? target.existing.st_mode & 07777 : new_file_mode();
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        int reason = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = reason;
        return nullptr;
    }
    temp_path = pattern;
    register_open_file(file, name, temp_path.c_str());
    return file;
}

bool dump_target_creatable(const char* name)
{
    dump_target target;
    if (!find_dump_target(name, &target))
        return false;
    if (target.in_place)
        return true;
    std::string pattern;
    int fd = make_temp_beside(target, &pattern);
    if (fd < 0)
        return false;
    close(fd);
    unlink(pattern.c_str());
    return true;
}

void dump_write_failed(const char* name)
{
    // The command line's messages begin in lower case; the command file keeps its own words.
    stop_on_file_error(command_line_style() ? "cannot write" : "Cannot write file", name);
}

void finish_dump_image(image_writer* writer, const char* name)
{
    if (!finish_image_writer(writer)) {
        errno = writer->error;
        dump_write_failed(name);
    }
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

void reset_dump_file_state()
{
    temp_path.clear();
    target_path.clear();
}
