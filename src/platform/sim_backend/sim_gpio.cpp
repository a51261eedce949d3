// The simulated host's GPIO chip behind gpiod_calls.h: its lines, the requests of the tool, and
// the board driven through them. Like the kernel, it leaves a released output driving until
// the line is requested again, so the tool must turn its outputs into inputs to let go.
#include "platform/sim_backend/sim_gpio.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/gpio/gpiod_calls.h"
#include "platform/sim/board.h"
#include "platform/sim_backend/sim_clock.h"

namespace {

struct host_line {
    bool requested = false;
    bool output = false;
    int level = 0;   // the level an output drives at the header
};

struct host_chip {
    bool exists = false;
    std::string path;
    std::string name;
    std::string label;
    std::vector<host_line> lines;
    // The board's signals on the chip, with the inversions between the header and the target,
    // and the buffer's enable (-1: none), which lets the target's lines follow at its level.
    adapter_line reset, sck, mosi, miso;
    int buffer = -1;
    int buffer_on = 0;
    bool board_driven = false;
};

struct host_request {
    std::vector<unsigned> offsets;
    bool output = false;
};

host_chip chip;
bool chip_open = false;
std::map<int, host_request> requests;
int next_request = 0;
sim_gpio_counts counts = {};

bool all_digits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_chip_name(const std::string& text)
{
    return text.rfind("gpiochip", 0) == 0 && all_digits(text.substr(8));
}

// The chip a word names: by its path, its number or its name, or else by its label.
void name_chip(const std::string& word)
{
    chip.name = "gpiochip0";
    chip.label = "kestrel-sim";
    if (word.find('/') != std::string::npos) {
        chip.path = word;
        const std::string node = word.substr(word.find_last_of('/') + 1);
        if (is_chip_name(node))
            chip.name = node;
        return;
    }
    if (all_digits(word))
        chip.name = "gpiochip" + word;
    else if (is_chip_name(word))
        chip.name = word;
    else
        chip.label = word;
    chip.path = "/dev/" + chip.name;
}

bool wired(unsigned offset)
{
    return offset == chip.reset.number || offset == chip.sck.number || offset == chip.mosi.number ||
           (chip.buffer >= 0 && offset == static_cast<unsigned>(chip.buffer));
}

// The target sees the header's levels through the wiring's inversions while RESET, SCK and
// MOSI are outputs and the buffer, where there is one, is on; otherwise its lines are let go.
void drive_board()
{
    const host_line& reset = chip.lines[chip.reset.number];
    const host_line& sck = chip.lines[chip.sck.number];
    const host_line& mosi = chip.lines[chip.mosi.number];
    bool driven = reset.output && sck.output && mosi.output;
    if (chip.buffer >= 0) {
        const host_line& enable = chip.lines[static_cast<unsigned>(chip.buffer)];
        driven = driven && enable.output && enable.level == chip.buffer_on;
    }
    if (!driven && !chip.board_driven)
        return;   // never driven yet: the board has not seen the host
    chip.board_driven = driven;
    board_drive_lines(driven, (reset.level != 0) != chip.reset.inverted, (sck.level != 0) != chip.sck.inverted,
                      (mosi.level != 0) != chip.mosi.inverted);
    sim_paced_access();
}

bool touches_board(const std::vector<unsigned>& offsets)
{
    return std::any_of(offsets.begin(), offsets.end(), wired);
}

bool open_for_call()
{
    if (chip_open)
        return true;
    errno = EBADF;
    return false;
}

}  // namespace

void sim_gpio_wire_host(const adapter_definition& adapter)
{
    chip = {};
    chip_open = false;
    requests.clear();
    next_request = 0;
    counts = {};
    if (adapter.transport != adapter_transport::gpio)
        return;
    chip.exists = true;
    name_chip(adapter.gpio_chip);
    chip.reset = *adapter.reset;
    chip.sck = *adapter.sck;
    chip.mosi = *adapter.mosi;
    chip.miso = *adapter.miso;
    unsigned highest = std::max({chip.reset.number, chip.sck.number, chip.mosi.number, chip.miso.number});
    if (!adapter.buffer.empty()) {
        chip.buffer = static_cast<int>(adapter.buffer[0].number);
        // An enable held low while the lines are driven; inverted, high.
        chip.buffer_on = adapter.buffer[0].inverted ? 1 : 0;
        highest = std::max(highest, adapter.buffer[0].number);
    }
    // Lines enough for the adapter's, and as many as a Raspberry Pi 4's header chip has.
    constexpr unsigned header_chip_lines = 58;
    chip.lines.assign(std::max(header_chip_lines, highest + 1), host_line{});
}

sim_gpio_counts sim_gpio_accesses() { return counts; }

std::vector<std::string> gpiod_calls_device_nodes(const std::string& folder)
{
    const size_t slash = chip.path.find_last_of('/');
    if (!chip.exists || slash == std::string::npos || chip.path.substr(0, slash) != folder)
        return {};
    return {chip.path.substr(slash + 1)};
}

bool gpiod_calls_open(const char* path, gpiod_chip_facts* facts)
{
    gpiod_calls_close();
    if (!chip.exists || chip.path != path) {
        errno = ENOENT;
        return false;
    }
    chip_open = true;
    facts->name = chip.name;
    facts->label = chip.label;
    facts->lines = static_cast<unsigned>(chip.lines.size());
    return true;
}

void gpiod_calls_close()
{
    if (!chip_open)
        return;
    while (!requests.empty())
        gpiod_calls_release(requests.begin()->first);
    chip_open = false;
}

bool gpiod_calls_line_user(unsigned offset, bool* used, std::string* consumer)
{
    if (!open_for_call())
        return false;
    if (offset >= chip.lines.size()) {
        errno = EINVAL;
        return false;
    }
    *used = chip.lines[offset].requested;
    *consumer = *used ? "kestrel" : "";
    return true;
}

int gpiod_calls_request(const unsigned* offsets, unsigned count, bool output, const int* levels,
                        const char*)
{
    if (!open_for_call())
        return -1;
    const std::vector<unsigned> asked(offsets, offsets + count);
    for (unsigned offset : asked) {
        if (offset >= chip.lines.size()) {
            errno = EINVAL;
            return -1;
        }
        if (chip.lines[offset].requested) {
            errno = EBUSY;
            return -1;
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        host_line& line = chip.lines[asked[i]];
        line.requested = true;
        line.output = output;
        if (output)
            line.level = levels[i];
    }
    if (touches_board(asked))
        drive_board();
    requests[next_request] = {asked, output};
    return next_request++;
}

bool gpiod_calls_set(int request, const int* levels)
{
    const host_request& lines = requests.at(request);
    ++counts.sets;
    for (size_t i = 0; i < lines.offsets.size(); ++i)
        chip.lines[lines.offsets[i]].level = levels[i];
    if (touches_board(lines.offsets))
        drive_board();
    return true;
}

bool gpiod_calls_get(int request, int* levels)
{
    const host_request& lines = requests.at(request);
    ++counts.reads;
    for (size_t i = 0; i < lines.offsets.size(); ++i) {
        const unsigned offset = lines.offsets[i];
        if (offset == chip.miso.number) {
            levels[i] = board_read_miso() != chip.miso.inverted ? 1 : 0;
            sim_paced_access();
        } else {
            levels[i] = chip.lines[offset].level;
        }
    }
    return true;
}

void gpiod_calls_release(int request)
{
    auto found = requests.find(request);
    if (found == requests.end())
        return;
    for (unsigned offset : found->second.offsets)
        chip.lines[offset].requested = false;
    requests.erase(found);
}
