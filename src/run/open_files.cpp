// The run's open files, each with the name it was opened under.
#include "run/open_files.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct open_entry {
    FILE* file;
    std::string name;
};

std::vector<open_entry> open_entries;

}  // namespace

FILE* open_file(const char* name, const char* mode)
{
    FILE* file = std::fopen(name, mode);
    if (file != nullptr)
        open_entries.push_back({file, name});
    return file;
}

bool close_file(FILE* file)
{
    for (auto it = open_entries.begin(); it != open_entries.end(); ++it) {
        if (it->file == file) {
            open_entries.erase(it);
            break;
        }
    }
    return std::fclose(file) == 0;
}

void flush_files_named(const char* name)
{
    for (const open_entry& entry : open_entries)
        if (entry.name == name)
            std::fflush(entry.file);
}

int close_all_files()
{
    int closed = 0;
    bool failed = false;
    for (const open_entry& entry : open_entries) {
        if (std::fclose(entry.file) != 0)
            failed = true;
        ++closed;
    }
    open_entries.clear();
    return failed ? -1 : closed;
}
