// The GPIO chips are the device nodes gpiochipN of /dev. A chip is named as the kernel names
// it, by its number, by its path, or by its label, which is read from each chip in turn: the
// numbers change between kernels (the Raspberry Pi 5's header was gpiochip4, later gpiochip0),
// the labels do not.
#include "platform/gpio/gpio_chips.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gpio/gpio_lines.h"

namespace {

std::string device_folder = "/dev";

bool all_digits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

bool is_chip_node_name(const std::string& name)
{
    return name.rfind("gpiochip", 0) == 0 && all_digits(name.substr(8));
}

// The chips' device nodes, in the order of their numbers.
std::vector<std::string> chip_nodes()
{
    std::vector<std::string> names;
    for (const std::string& name : gpiod_calls_device_nodes(device_folder))
        if (is_chip_node_name(name))
            names.push_back(name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

std::string node_path(const std::string& name) { return device_folder + "/" + name; }

const char* reason(int error)
{
    switch (error) {
    case ENOENT: return "no such device node";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOTTY:
    case ENODEV: return "not a GPIO chip";
    default: return std::strerror(error);
    }
}

// The chips there are, as the kernel describes them: what the user may have meant.
std::string chips_here()
{
    std::string list;
    for (const std::string& name : chip_nodes()) {
        list += list.empty() ? "the GPIO chips here: " : ", ";
        gpiod_chip_facts facts;
        if (gpiod_calls_open(node_path(name).c_str(), &facts)) {
            list += facts.name + " [" + facts.label + "] (" + std::to_string(facts.lines) +
                    " lines)";
            gpiod_calls_close();
        } else {
            list += name + " (" + reason(errno) + ")";
        }
    }
    return list.empty() ? "there is no GPIO chip in " + device_folder : list;
}

std::string user_name(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string group_name(gid_t gid)
{
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

// Who may open the device: its group, when that group may read and write it and is not root's,
// or else the usual way to give the chips to a group (Raspberry Pi OS gives them to gpio).
std::string permission_fault(const std::string& path)
{
    std::string text = "no permission to open " + path;
    struct stat facts;
    if (stat(path.c_str(), &facts) != 0)
        return text + ": " + std::strerror(errno);
    constexpr mode_t group_read_write = S_IRGRP | S_IWGRP;
    const std::string group = group_name(facts.st_gid);
    if (facts.st_gid != 0 && (facts.st_mode & group_read_write) == group_read_write)
        return text + " (group " + group + "): add your user to the group " + group +
               " ('sudo usermod -aG " + group + " $USER'), then log in again";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
    return text + " (owner " + user_name(facts.st_uid) + ", group " + group + ", mode " + mode +
           "): give the GPIO chips to the group gpio with a udev rule (SUBSYSTEM==\"gpio\", "
           "KERNEL==\"gpiochip*\", GROUP=\"gpio\", MODE=\"0660\"), add your user to that group "
           "('sudo usermod -aG gpio $USER'), then log in again";
}

std::string open_fault(const std::string& chip, const std::string& path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return permission_fault(path);
    case ENOENT: return "no GPIO chip " + chip + ": there is no " + path + "; " + chips_here();
    case ENOTTY:
    case ENODEV:
        return "no GPIO chip " + chip + ": " + path + " is not a GPIO chip; " + chips_here();
    default: return "cannot open the GPIO chip " + path + ": " + std::strerror(error);
    }
}

// Opens each chip in turn and keeps the first whose label is this one. A chip that cannot be
// opened for want of permission might have been it: that is the fault to name then.
bool open_by_label(const std::string& label, gpiod_chip_facts* facts, std::string* fault)
{
    std::string denied;
    for (const std::string& name : chip_nodes()) {
        const std::string path = node_path(name);
        if (gpiod_calls_open(path.c_str(), facts)) {
            if (facts->label == label)
                return true;
            gpiod_calls_close();
        } else if ((errno == EACCES || errno == EPERM) && denied.empty()) {
            denied = path;
        }
    }
    *fault = "no GPIO chip " + label + ": " +
             (denied.empty() ? "no chip has this label; " + chips_here()
                             : permission_fault(denied));
    return false;
}

}  // namespace

void gpio_set_device_folder(const char* folder) { device_folder = folder; }

bool gpio_find_chip(const char* chip, gpiod_chip_facts* facts, std::string* fault)
{
    const std::string given = chip;
    std::string path;
    if (given.find('/') != std::string::npos)
        path = given;
    else if (all_digits(given))
        path = node_path("gpiochip" + given);
    else if (is_chip_node_name(given))
        path = node_path(given);
    else
        return open_by_label(given, facts, fault);
    if (gpiod_calls_open(path.c_str(), facts))
        return true;
    const int error = errno;
    *fault = open_fault(given, path, error);
    return false;
}
