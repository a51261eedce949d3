#include "support/gpiod_stand_in.h"

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/gpio/gpiod_calls.h"
#include "platform/recorder/recorder.h"
#include "platform/sim/board.h"

namespace {

struct wiring {
    unsigned reset, sck, mosi, miso;
    int buffer = -1;   // the enable, held low while the board's lines follow; -1: none
};

struct fake_chip {
    std::string name;
    std::string label;
    std::vector<fake_line> lines;
    std::map<unsigned, std::string> other_consumers;
    std::map<unsigned, std::string> taken_at_next_request;
    int open_error = 0;
    bool vanishes = false;
    unsigned calls_left = 0;
    bool gone = false;
    bool wired = false;
    wiring board = {};
    bool board_driven = false;
};

struct fake_request {
    std::vector<unsigned> offsets;
    bool output = false;
};

std::map<std::string, fake_chip> chips;
std::vector<fake_call> calls;
std::string open_path;   // empty: no chip open
std::map<int, fake_request> requests;
int next_request = 0;
int interrupt_in = -1;   // sets and reads until Ctrl-C; -1: none to come

// One set or read: Ctrl-C comes when its count is reached.
void count_towards_interrupt()
{
    if (interrupt_in > 0 && --interrupt_in == 0)
        recorder_interrupt_now();
}

fake_chip& open_chip() { return chips.at(open_path); }

void record(fake_call_kind kind, int request, bool output, std::vector<unsigned> offsets,
            std::vector<int> levels)
{
    calls.push_back({kind, open_path, request, output, std::move(offsets), std::move(levels),
                     board_now_ns()});
}

// One more call on the chip: false, with errno set, once it has gone away.
bool chip_still_there()
{
    fake_chip& chip = open_chip();
    if (chip.vanishes && !chip.gone) {
        if (chip.calls_left == 0)
            chip.gone = true;
        else
            --chip.calls_left;
    }
    if (chip.gone) {
        errno = ENODEV;
        return false;
    }
    return true;
}

// The board sees the wired lines: one access of the host whenever the tool drives or reads
// them.
void drive_board(fake_chip& chip)
{
    const fake_line& reset = chip.lines[chip.board.reset];
    const fake_line& sck = chip.lines[chip.board.sck];
    const fake_line& mosi = chip.lines[chip.board.mosi];
    bool driven = reset.output && sck.output && mosi.output;
    if (chip.board.buffer >= 0) {
        const fake_line& enable = chip.lines[static_cast<unsigned>(chip.board.buffer)];
        driven = driven && enable.output && enable.level == 0;
    }
    if (!driven && !chip.board_driven)
        return;   // never driven yet: the board has not seen the host
    chip.board_driven = driven;
    board_drive_lines(driven, reset.level != 0, sck.level != 0, mosi.level != 0);
}

bool touches_board(const fake_chip& chip, const std::vector<unsigned>& offsets)
{
    if (!chip.wired)
        return false;
    for (unsigned offset : offsets)
        if (offset == chip.board.reset || offset == chip.board.sck || offset == chip.board.mosi ||
            static_cast<int>(offset) == chip.board.buffer)
            return true;
    return false;
}

}  // namespace

void fake_gpio_reset()
{
    chips.clear();
    calls.clear();
    open_path.clear();
    requests.clear();
    next_request = 0;
    interrupt_in = -1;
}

void fake_gpio_add_chip(const std::string& path, const std::string& name, const std::string& label,
                        unsigned lines)
{
    fake_chip chip;
    chip.name = name;
    chip.label = label;
    chip.lines.assign(lines, fake_line{false, false, 0});
    chips[path] = chip;
}

void fake_gpio_use_line(const std::string& path, unsigned offset, const std::string& consumer)
{
    chips.at(path).other_consumers[offset] = consumer;
}

void fake_gpio_take_at_next_request(const std::string& path, unsigned offset,
                                    const std::string& consumer)
{
    chips.at(path).taken_at_next_request[offset] = consumer;
}

void fake_gpio_deny(const std::string& path, int error) { chips.at(path).open_error = error; }

void fake_gpio_vanish_after(const std::string& path, unsigned n)
{
    chips.at(path).vanishes = true;
    chips.at(path).calls_left = n;
}

void fake_gpio_wire_board(const std::string& path, unsigned reset, unsigned sck, unsigned mosi,
                          unsigned miso)
{
    chips.at(path).wired = true;
    chips.at(path).board = {reset, sck, mosi, miso};
}

void fake_gpio_wire_buffer(const std::string& path, unsigned enable)
{
    chips.at(path).board.buffer = static_cast<int>(enable);
}

void fake_gpio_interrupt_after(unsigned calls) { interrupt_in = static_cast<int>(calls); }

fake_line fake_gpio_line(const std::string& path, unsigned offset)
{
    return chips.at(path).lines.at(offset);
}

std::vector<fake_call> fake_gpio_calls() { return calls; }

std::vector<fake_call> fake_gpio_calls_of(fake_call_kind kind)
{
    std::vector<fake_call> found;
    for (const fake_call& call : calls)
        if (call.kind == kind)
            found.push_back(call);
    return found;
}

bool gpiod_calls_open(const char* path, gpiod_chip_facts* facts)
{
    gpiod_calls_close();
    calls.push_back({fake_call_kind::open, path, -1, false, {}, {}, board_now_ns()});
    // No file at all, a chip that has gone, or a file that is no chip's device node.
    auto found = chips.find(path);
    std::error_code error;
    if (!std::filesystem::exists(path, error) || (found != chips.end() && found->second.gone)) {
        errno = ENOENT;
        return false;
    }
    if (found == chips.end()) {
        errno = ENOTTY;
        return false;
    }
    if (found->second.open_error != 0) {
        errno = found->second.open_error;
        return false;
    }
    open_path = path;
    facts->name = found->second.name;
    facts->label = found->second.label;
    facts->lines = static_cast<unsigned>(found->second.lines.size());
    return true;
}

void gpiod_calls_close()
{
    if (open_path.empty())
        return;
    // Closing the chip gives back what is still requested, as libgpiod does.
    while (!requests.empty())
        gpiod_calls_release(requests.begin()->first);
    record(fake_call_kind::close, -1, false, {}, {});
    open_path.clear();
}

bool gpiod_calls_line_user(unsigned offset, bool* used, std::string* consumer)
{
    record(fake_call_kind::line_user, -1, false, {offset}, {});
    fake_chip& chip = open_chip();
    if (chip.gone) {
        errno = ENODEV;
        return false;
    }
    if (offset >= chip.lines.size()) {
        errno = EINVAL;
        return false;
    }
    auto other = chip.other_consumers.find(offset);
    *used = other != chip.other_consumers.end() || chip.lines[offset].requested;
    *consumer = other != chip.other_consumers.end() ? other->second
                                                     : (*used ? "kestrel" : "");
    return true;
}

int gpiod_calls_request(const unsigned* offsets, unsigned count, bool output, const int* levels,
                        const char* consumer)
{
    std::vector<unsigned> asked(offsets, offsets + count);
    std::vector<int> initial;
    if (output)
        initial.assign(levels, levels + count);
    record(fake_call_kind::request, next_request, output, asked, initial);
    if (!chip_still_there())
        return -1;
    fake_chip& chip = open_chip();
    chip.other_consumers.merge(chip.taken_at_next_request);
    chip.taken_at_next_request.clear();
    if (std::string(consumer).empty()) {
        errno = EINVAL;
        return -1;
    }
    for (unsigned offset : asked) {
        if (offset >= chip.lines.size()) {
            errno = EINVAL;
            return -1;
        }
        if (chip.lines[offset].requested || chip.other_consumers.count(offset)) {
            errno = EBUSY;
            return -1;
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        fake_line& line = chip.lines[asked[i]];
        line.requested = true;
        line.output = output;
        if (output)
            line.level = initial[i];
    }
    if (touches_board(chip, asked))
        drive_board(chip);
    requests[next_request] = {asked, output};
    return next_request++;
}

bool gpiod_calls_set(int request, const int* levels)
{
    const fake_request& lines = requests.at(request);
    std::vector<int> given(levels, levels + lines.offsets.size());
    record(fake_call_kind::set, request, true, lines.offsets, given);
    count_towards_interrupt();
    if (!chip_still_there())
        return false;
    fake_chip& chip = open_chip();
    for (size_t i = 0; i < given.size(); ++i)
        chip.lines[lines.offsets[i]].level = given[i];
    if (touches_board(chip, lines.offsets))
        drive_board(chip);
    return true;
}

bool gpiod_calls_get(int request, int* levels)
{
    const fake_request& lines = requests.at(request);
    record(fake_call_kind::get, request, false, lines.offsets, {});
    count_towards_interrupt();
    if (!chip_still_there())
        return false;
    fake_chip& chip = open_chip();
    std::vector<int>& read = calls.back().levels;
    for (unsigned offset : lines.offsets) {
        int level = chip.lines[offset].level;
        if (chip.wired && offset == chip.board.miso)
            level = board_read_miso() ? 1 : 0;
        read.push_back(level);
    }
    for (size_t i = 0; i < read.size(); ++i)
        levels[i] = read[i];
    return true;
}

void gpiod_calls_release(int request)
{
    auto found = requests.find(request);
    if (found == requests.end())
        return;
    record(fake_call_kind::release, request, found->second.output, found->second.offsets, {});
    for (unsigned offset : found->second.offsets)
        open_chip().lines[offset].requested = false;
    requests.erase(found);
}
