#include "platform/recorder/recorder.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>

#include "platform/platform.h"
#include "platform/sim/board.h"

namespace {

struct event {
    char kind;       // 'd', 'c', 's' port accesses; 'S' wait; 'T' tone; 'X' exit
    uint32_t value;
    bool failed = false;   // a port access that the device refused
};

constexpr uint64_t never = UINT64_MAX;

std::vector<event> events;
std::string console_text;
std::string error_text;
bool error_terminal = false;
std::string source_database;
std::string lpt_device;
uint8_t lpt_device_number = 0;
std::deque<int> keys;
std::deque<int> miso_bits;
std::function<uint8_t()> status_source;
uint8_t status_value = 0;
bool board_attached = false;
bool recording = true;
// The PC of the tests: LPT1 and LPT2 at their usual addresses, no LPT3 or LPT4.
constexpr lpt_port standard_lpts[4] = {{true, 0x378}, {true, 0x278}, {false, 0}, {false, 0}};
lpt_port lpts[4] = {standard_lpts[0], standard_lpts[1], standard_lpts[2], standard_lpts[3]};
std::string open_error;
std::string last_error;
uint64_t now_ms = 0;
uint64_t accesses = 0;
uint64_t interrupt_at = 0;
bool interrupted = false;
uint32_t access_ns = 1000;   // the time one access takes on the virtual clock
uint64_t fail_from = never;
std::string access_error;
bool port_open = false;
std::string data_folder;
// Whether an access may have to be noted or refused: a trace is kept, or a failure is to
// come. One flag, so that an access of the benchmarks (neither, with a board or without)
// costs a single test.
bool noting = true;

void update_noting()
{
    noting = recording || fail_from != never;
}

void record(char kind, uint32_t value)
{
    if (recording)
        events.push_back({kind, value});
}

// An access the device refuses: it is recorded, reaches no board, and says why.
bool refuse_access(char kind, uint8_t value)
{
    if (recording)
        events.push_back({kind, value, true});
    last_error = access_error;
    return false;
}

// A status read without a board: from the source, the MISO script or the fixed value.
uint8_t scripted_status()
{
    if (status_source)
        return status_source();
    if (miso_bits.empty())
        return status_value;
    const uint8_t status =
        static_cast<uint8_t>((status_value & ~0x10) | (miso_bits.front() ? 0x10 : 0));
    miso_bits.pop_front();
    return status;
}

std::string render(const event& e)
{
    char line[32];
    if (e.failed) {
        if (e.kind == 's')
            return "Rs failed";
        std::snprintf(line, sizeof line, "W%c %02x failed", e.kind, e.value);
        return line;
    }
    switch (e.kind) {
    case 'd': std::snprintf(line, sizeof line, "Wd %02x", e.value); break;
    case 'c': std::snprintf(line, sizeof line, "Wc %02x", e.value); break;
    case 's': std::snprintf(line, sizeof line, "Rs %02x", e.value); break;
    default: std::snprintf(line, sizeof line, "%c %u", e.kind, e.value); break;
    }
    return line;
}

}  // namespace

void recorder_reset()
{
    events.clear();
    console_text.clear();
    error_text.clear();
    error_terminal = false;
    source_database.clear();
    lpt_device.clear();
    lpt_device_number = 0;
    keys.clear();
    miso_bits.clear();
    status_source = nullptr;
    status_value = 0;
    board_attached = false;
    recording = true;
    std::copy(std::begin(standard_lpts), std::end(standard_lpts), lpts);
    open_error.clear();
    last_error.clear();
    now_ms = 0;
    accesses = 0;
    interrupt_at = 0;
    interrupted = false;
    fail_from = never;
    access_error.clear();
    port_open = false;
    data_folder.clear();
    update_noting();
    board_reset();
    access_ns = 1000;
}

std::vector<std::string> recorder_trace()
{
    std::vector<std::string> lines;
    lines.reserve(events.size());
    for (const event& e : events)
        lines.push_back(render(e));
    return lines;
}

std::vector<std::string> recorder_trace_of(const std::string& kinds)
{
    std::vector<std::string> lines;
    for (const event& e : events) {
        std::string line = render(e);
        if (kinds.find(line[0]) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

uint64_t recorder_port_accesses() { return accesses; }
std::string recorder_console() { return console_text; }
std::string recorder_errors() { return error_text; }
void recorder_set_error_terminal(bool terminal) { error_terminal = terminal; }
void recorder_set_source_database(const std::string& path) { source_database = path; }

void recorder_set_lpt_device(const std::string& path, uint8_t lpt_number)
{
    lpt_device = path;
    lpt_device_number = lpt_number;
}

void recorder_push_keys(const std::vector<int>& more)
{
    keys.insert(keys.end(), more.begin(), more.end());
}

void recorder_set_status(uint8_t value) { status_value = value; }

void recorder_push_miso_bytes(const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes)
        for (int bit = 7; bit >= 0; --bit)
            miso_bits.push_back((byte >> bit) & 1);
}

void recorder_set_status_source(std::function<uint8_t()> source) { status_source = std::move(source); }
void recorder_attach_board(bool attached) { board_attached = attached; }

void recorder_set_recording(bool on)
{
    recording = on;
    update_noting();
}

void recorder_set_lpt(uint8_t lpt_number, bool exists, uint16_t base)
{
    if (lpt_number >= 1 && lpt_number <= 4)
        lpts[lpt_number - 1] = {exists, base};
}

void recorder_set_lpt_base(uint8_t lpt_number, uint16_t base)
{
    recorder_set_lpt(lpt_number, base != 0, base);
}

void recorder_fail_port_open(const std::string& error) { open_error = error; }
uint64_t recorder_now_ms() { return now_ms; }
void recorder_interrupt_after(uint64_t n) { interrupt_at = n; }
void recorder_interrupt_now() { interrupted = true; }
void recorder_set_access_ns(uint32_t ns) { access_ns = ns; }

void recorder_fail_accesses_from(uint64_t n, const std::string& error)
{
    fail_from = n == 0 ? never : n;
    access_error = error;
    update_noting();
}

bool recorder_port_open() { return port_open; }

// The platform operations.

void platform_start(int&, char**&, const tool_texts&) {}
const char* platform_tool_name() { return "kestrel"; }

void platform_exit(int status)
{
    record('X', static_cast<uint32_t>(status));
    throw recorded_exit{status};
}

bool platform_interrupted()
{
    return interrupted || (interrupt_at != 0 && accesses >= interrupt_at);
}

lpt_port platform_find_lpt(uint8_t lpt_number)
{
    return lpt_number >= 1 && lpt_number <= 4 ? lpts[lpt_number - 1] : lpt_port{false, 0};
}

bool platform_find_lpt_device(const char* path, uint8_t* lpt_number)
{
    if (lpt_device.empty() || lpt_device != path) {
        last_error = std::string(path) + " is no parallel port";
        return false;
    }
    *lpt_number = lpt_device_number;
    return true;
}

bool platform_port_open(uint8_t)
{
    if (!open_error.empty()) {
        last_error = open_error;
        return false;
    }
    port_open = true;
    return true;
}

namespace {

// The accesses of a run that keeps a trace or is to see a failure. Out of line, so that the
// plain accesses of the benchmarks stay a count, a test and the board's own work.
[[gnu::noinline]] bool noted_write(unsigned offset, uint8_t value)
{
    const char kind = offset == port_offset_data ? 'd' : 'c';
    if (++accesses >= fail_from)
        return refuse_access(kind, value);
    record(kind, value);
    if (board_attached)
        board_port_write(offset, value);
    return true;
}

[[gnu::noinline]] bool noted_read(unsigned offset, uint8_t* value)
{
    if (++accesses >= fail_from)
        return refuse_access('s', 0);
    const uint8_t status = board_attached ? board_port_read(offset) : scripted_status();
    record('s', status);
    *value = status;
    return true;
}

}  // namespace

bool platform_port_write(unsigned offset, uint8_t value)
{
    if (noting)
        return noted_write(offset, value);
    ++accesses;
    if (board_attached)
        board_port_write(offset, value);
    return true;
}

bool platform_port_read(unsigned offset, uint8_t* value)
{
    if (noting)
        return noted_read(offset, value);
    ++accesses;
    *value = board_attached ? board_port_read(offset) : scripted_status();
    return true;
}

void platform_port_close() { port_open = false; }
const char* platform_error() { return last_error.c_str(); }

void platform_wait_ms(uint32_t ms)
{
    record('S', ms);
    now_ms += ms;
    if (board_attached)
        board_advance_us(uint64_t{ms} * 1000);
}

uint64_t platform_now_ns()
{
    if (board_attached)
        return board_now_ns();
    return now_ms * 1000000 + accesses * access_ns;
}

void platform_tone_on(unsigned hz) { record('T', hz); }
void platform_tone_off() { record('T', 0); }

const char* platform_data_folder() { return data_folder.empty() ? nullptr : data_folder.c_str(); }
const char* platform_source_database() { return source_database.empty() ? nullptr : source_database.c_str(); }

void recorder_set_data_folder(const std::string& folder) { data_folder = folder; }

void platform_console_write(const char* text, size_t length) { console_text.append(text, length); }
void platform_error_write(const char* text, size_t length) { error_text.append(text, length); }
bool platform_error_is_terminal() { return error_terminal; }
void platform_clear_screen() { console_text += '\f'; }
void platform_cursor_to_column1() { console_text += '\r'; }

int platform_read_key()
{
    if (keys.empty())
        return key_end_of_input;
    int key = keys.front();
    keys.pop_front();
    return key;
}
