// The simulated adapter: the port's registers, the cable between them and the target (its
// buffer, its supply pins, its inversions, as an adapter definition wires it), the bit
// shifting of the AVR's serial interface, the virtual clock and the checks of what a real chip
// would not tolerate. The instructions themselves are the chip's (chip.cpp).
//
// This is the hot path of every simulated run: a full 128 KiB job is some 75 million port
// accesses. Each access costs a clock step and a compare; only a write that changes a bit the
// cable uses does more, and only every eighth rising SCK edge reaches the chip's decoder.
#include "platform/sim/board.h"

#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/lookup.h"
#include "adapter/parallel_port.h"
#include "platform/platform.h"
#include "platform/sim/chip.h"

namespace {

// The two output registers by index: latches[0] is the data register, latches[1] the control
// register.
constexpr unsigned data_index = 0;
constexpr unsigned control_index = 1;
// Control bit 5 turns the data lines into inputs: they float high.
constexpr uint8_t control_data_in = 0x20;
// The status register with every pin open: pins 15, 13, 12 and 10 float high (bits 3 to 6),
// pin 11 (BUSY, inverted by the port) reads 0 in bit 7, and the unused bits 0 to 2 read 1.
constexpr uint8_t status_all_open = 0x7F;

// An output line of the cable: the far end is high when ((latch ^ flip) & mask) != 0, flip
// holding the port's inversion of the pin and the cable's of the line.
struct wired_line {
    uint8_t index = data_index;
    uint8_t mask = 0;
    uint8_t flip = 0;
};

// A pin that the trace shows: its register (2 for the status register, host_lines for a line
// of a host that drives the target directly), its bit, the port's inversion, its id and its
// name ("RESET_pin4", "RESET_line25").
constexpr uint8_t host_lines = 3;
struct traced_pin {
    uint8_t index;
    uint8_t mask;
    bool port_inverts;
    char id;
    std::string name;
};

// How the board is wired: made by board_wire_as. A board wired to a GPIO adapter's lines is
// driven by the host through board_drive_lines alone: the port reaches none of its lines.
struct board_wiring {
    adapter_definition adapter;
    bool gpio = false;
    wired_line reset, sck, mosi;
    uint8_t miso_mask = 0;
    bool miso_port_inverts = false;
    bool miso_inverted = false;    // by the cable
    // The lines are driven while (latch & need_mask) == need_value in both registers: every
    // buffer enable at its active level and every supply pin high.
    uint8_t need_mask[2] = {};
    uint8_t need_value[2] = {};
    // The buffer's enables, all at their inactive level: the lines are released.
    bool buffered = false;
    uint8_t off_mask[2] = {};
    uint8_t off_value[2] = {};
    // The bits of each register that the cable uses: a write that changes none of them changes
    // nothing at the target. SCK's bit and MOSI's, in their register (0 in the other): a write
    // that changes that bit alone changes that line alone. The data lines turned to inputs
    // make SCK and MOSI float instead: that change is never one of these.
    uint8_t used[2] = {};
    uint8_t sck_alone[2] = {};
    uint8_t mosi_alone[2] = {};
    // The port as a finished run leaves it: the buffer off, RESET high, SCK low, the supply
    // pins high, the LEDs dark.
    uint8_t at_power_on[2] = {};
    std::vector<traced_pin> traced;
};

board_wiring wiring;

uint64_t now_ns = 0;
uint32_t access_ns = default_access_ns;
uint64_t min_level_ns = 0;
bool chip_absent = false;
bool miss_short_levels = false;

uint8_t latches[2] = {};
uint8_t status_value = status_all_open;
// The lines were released after they had been driven, and how many accesses came since. A
// run that takes the lines again (the search for the cable does, pin-out after pin-out) was
// not done with them: its accesses between count for nothing.
bool released = false;
bool driven_since_release = false;
uint64_t accesses_after_release = 0;
// The levels a host that drives the lines directly last gave them (board_drive_lines), for
// the trace.
bool host_reset = true;
bool host_sck = false;
bool host_mosi = false;
// MISO as the host reads it, for the trace.
bool miso_seen = true;

// Levels at the target.
bool driven = false;     // the cable passes the port's levels to the target
bool reset_pin = true;
bool sck_pin = false;
bool mosi_pin = false;
uint64_t sck_since = 0;  // when SCK took its present level

// The chip's serial interface, while it is in serial programming mode (RESET low).
bool listening = false;
uint32_t rx = 0;         // bits in, most recent in bit 0
uint32_t bit_count = 0;  // rising edges since RESET went low
uint8_t tx = 0xFF;       // bits still to go out, next in bit 7
bool chip_miso = true;   // the chip's MISO; high while it does not drive it

// The trace.
std::FILE* trace = nullptr;
uint64_t trace_time = 0;
// Microseconds when every access lasts whole microseconds (the waits always do): a third of
// the text, and a thousandth of the samples for a viewer that imports the dump at its unit.
uint64_t trace_unit_ns = 1000;
constexpr char id_reset = 'r', id_sck = 'c', id_mosi = 'o', id_miso = 'i';
// The ids of the buffer's enables, then of the supply pins; the LEDs' are E, R, P and V.
constexpr char other_ids[] = "defghjklmnpqstuvwxyz";
constexpr char led_ids[] = "ERPV";

void trace_level(char id, bool level, uint64_t t)
{
    if (t != trace_time) {
        std::fprintf(trace, "#%" PRIu64 "\n", t / trace_unit_ns);
        trace_time = t;
    }
    std::fputc(level ? '1' : '0', trace);
    std::fputc(id, trace);
    std::fputc('\n', trace);
}

// A traced pin's level at the connector: the register's bit through the port's inversion, or
// the level a host that drives the lines directly gave the line.
bool pin_level(const traced_pin& pin)
{
    if (pin.index == host_lines)
        return pin.id == id_reset ? host_reset : pin.id == id_sck ? host_sck : pin.id == id_mosi ? host_mosi : miso_seen;
    const uint8_t value = pin.index == 2 ? status_value : latches[pin.index];
    return ((value & pin.mask) != 0) != pin.port_inverts;
}

void trace_changes(unsigned index, uint8_t changed, uint64_t t)
{
    for (const traced_pin& pin : wiring.traced)
        if (pin.index == index && (changed & pin.mask))
            trace_level(pin.id, pin_level(pin), t);
}

bool far_end_high(const wired_line& line, const uint8_t pins[2])
{
    return ((pins[line.index] ^ line.flip) & line.mask) != 0;
}

void update_status(uint64_t t)
{
    // A line the cable does not drive floats high at the port's input.
    const bool pin_high = !driven || (chip_miso != wiring.miso_inverted);
    const bool bit = pin_high != wiring.miso_port_inverts;
    const uint8_t value = static_cast<uint8_t>((status_all_open & ~wiring.miso_mask) | (bit ? wiring.miso_mask : 0));
    if (pin_high != miso_seen && trace)
        trace_level(id_miso, pin_high, t);
    miso_seen = pin_high;
    status_value = value;
}

// RESET low with SCK low puts the AVR into serial programming mode, framing its instructions
// from here; RESET high lets it run. Leaving in the middle of an instruction is an error.
void reset_changed(bool level, uint64_t t)
{
    reset_pin = level;
    if (!level) {
        if (chip_absent || !chip_enter_programming())
            return;
        listening = true;
        rx = 0;
        bit_count = 0;
        tx = 0xFF;
        chip_miso = true;
    } else if (listening) {
        if (bit_count & 31)
            ++board_counters.violations[violation_reset_mid];
        listening = false;
        chip_miso = true;
        chip_leave_programming();
    }
    update_status(t);
}

// The AVR samples MOSI on the rising edge of SCK and changes MISO on the falling edge, most
// significant bit first. Below 12 MHz each SCK level must last 2 of the target's clock
// cycles, from 12 MHz on 3.
void sck_changed(bool level, uint64_t t)
{
    const bool short_level = t - sck_since < min_level_ns;
    if (listening && short_level)
        ++board_counters.violations[level ? violation_sck_low_short : violation_sck_high_short];
    if (listening && !(short_level && miss_short_levels)) {
        if (level) {
            if (chip_slip_pending) {
                chip_slip_pending = false;   // the edge the out-of-step chip never saw
            } else {
                rx = (rx << 1) | (mosi_pin ? 1u : 0u);
                if ((++bit_count & 7) == 0)
                    tx = chip_byte(static_cast<uint8_t>(rx), t);
            }
        } else {
            const bool bit = tx & 0x80;
            tx = static_cast<uint8_t>(tx << 1);
            if (bit != chip_miso) {
                chip_miso = bit;
                update_status(t);
            }
        }
    }
    sck_pin = level;
    sck_since = t;
}

// The target's lines take new levels: driven through the cable or by the host, or released
// (RESET pulled high by the target's resistor, SCK and MOSI floating, which the chip reads as
// low).
void apply_levels(bool new_driven, bool new_reset, bool new_sck, bool new_mosi, uint64_t t)
{
    new_reset = new_driven ? new_reset : true;
    new_mosi = new_driven && new_mosi;
    new_sck = new_driven && new_sck;
    if (new_driven != driven) {
        driven = new_driven;
        driven_since_release = driven_since_release || driven;
        if (driven && released) {
            released = false;
            accesses_after_release = 0;
        }
        update_status(t);
    }
    if (new_reset != reset_pin)
        reset_changed(new_reset, t);
    if (new_mosi != mosi_pin) {
        if (listening && sck_pin)
            ++board_counters.violations[violation_mosi_sck_high];
        mosi_pin = new_mosi;
    }
    if (new_sck != sck_pin)
        sck_changed(new_sck, t);
}

// The levels the target sees after a change of either written register.
void apply_pins(uint64_t t)
{
    // Turned to inputs, the data lines float high.
    const uint8_t pins[2] = {(latches[control_index] & control_data_in) ? uint8_t{0xFF} : latches[data_index],
                             latches[control_index]};
    const bool new_driven = (pins[data_index] & wiring.need_mask[data_index]) == wiring.need_value[data_index] &&
                            (pins[control_index] & wiring.need_mask[control_index]) == wiring.need_value[control_index];
    apply_levels(new_driven, far_end_high(wiring.reset, pins), far_end_high(wiring.sck, pins),
                 far_end_high(wiring.mosi, pins), t);
    // Every enable of the buffer off, after the lines were driven: the run is over for the
    // port, unless it takes the lines again.
    if (wiring.buffered && driven_since_release &&
        (pins[data_index] & wiring.off_mask[data_index]) == wiring.off_value[data_index] &&
        (pins[control_index] & wiring.off_mask[control_index]) == wiring.off_value[control_index]) {
        released = true;
        driven_since_release = false;
        accesses_after_release = 0;
    }
}

// Most writes change SCK or MOSI alone: their level follows at once, while the lines are
// driven (neither shares its bit with an enable or a supply pin). Any other change is worked
// out from both registers.
void register_write(unsigned index, uint8_t value, uint64_t t)
{
    const uint8_t changed = latches[index] ^ value;
    latches[index] = value;
    if (trace)
        trace_changes(index, changed, t);
    const uint8_t relevant = changed & wiring.used[index];
    if (relevant == 0)
        return;
    if (relevant == wiring.sck_alone[index]) {
        const bool new_sck = driven && ((value ^ wiring.sck.flip) & wiring.sck.mask) != 0;
        if (new_sck != sck_pin)
            sck_changed(new_sck, t);
    } else if (relevant == wiring.mosi_alone[index]) {
        const bool new_mosi = driven && ((value ^ wiring.mosi.flip) & wiring.mosi.mask) != 0;
        if (new_mosi != mosi_pin) {
            if (listening && sck_pin)
                ++board_counters.violations[violation_mosi_sck_high];
            mosi_pin = new_mosi;
        }
    } else {
        apply_pins(t);
    }
}

// The register bits of a line's pin, and the value of that bit for a level at the far end.
unsigned index_of(port_register reg)
{
    return reg == port_register::control ? control_index : data_index;
}

void require_level(const adapter_line& line, bool level, uint8_t mask[2], uint8_t value[2])
{
    const port_pin pin = parallel_port_pin(line.number);
    const unsigned index = index_of(pin.reg);
    mask[index] = static_cast<uint8_t>(mask[index] | port_pin_mask(pin));
    if (register_bit_for_level(line, level))
        value[index] = static_cast<uint8_t>(value[index] | port_pin_mask(pin));
}

wired_line wired_line_of(const adapter_line& line)
{
    const port_pin pin = parallel_port_pin(line.number);
    wired_line wired;
    wired.index = static_cast<uint8_t>(index_of(pin.reg));
    wired.mask = port_pin_mask(pin);
    wired.flip = register_bit_for_level(line, true) ? 0 : wired.mask;
    return wired;
}

void trace_pin(board_wiring& w, const adapter_line& line, char id, const std::string& what)
{
    const port_pin pin = parallel_port_pin(line.number);
    w.traced.push_back({static_cast<uint8_t>(pin.reg == port_register::status ? 2 : index_of(pin.reg)),
                        port_pin_mask(pin), pin.port_inverts, id, what + "_pin" + std::to_string(line.number)});
}

// A GPIO adapter's board: only its signals are traced, each named with its line.
board_wiring gpio_wiring_of(const adapter_definition& adapter)
{
    board_wiring w;
    w.adapter = adapter;
    w.gpio = true;
    const std::pair<char, const char*> signals[] = {
        {id_reset, "RESET"}, {id_sck, "SCK"}, {id_mosi, "MOSI"}, {id_miso, "MISO"}};
    const adapter_line lines[] = {*adapter.reset, *adapter.sck, *adapter.mosi, *adapter.miso};
    for (unsigned i = 0; i < 4; ++i)
        w.traced.push_back({host_lines, 0, false, signals[i].first,
                            std::string(signals[i].second) + "_line" + std::to_string(lines[i].number)});
    return w;
}

board_wiring wiring_of(const adapter_definition& adapter)
{
    if (adapter.transport == adapter_transport::gpio)
        return gpio_wiring_of(adapter);
    board_wiring w;
    w.adapter = adapter;
    w.reset = wired_line_of(*adapter.reset);
    w.sck = wired_line_of(*adapter.sck);
    w.mosi = wired_line_of(*adapter.mosi);
    const port_pin miso = parallel_port_pin(adapter.miso->number);
    w.miso_mask = port_pin_mask(miso);
    w.miso_port_inverts = miso.port_inverts;
    w.miso_inverted = adapter.miso->inverted;
    for (const adapter_line& enable : adapter.buffer) {
        require_level(enable, false, w.need_mask, w.need_value);
        require_level(enable, true, w.off_mask, w.off_value);
        require_level(enable, true, w.at_power_on, w.at_power_on);
    }
    w.buffered = !adapter.buffer.empty();
    for (unsigned pin : adapter.supply)
        require_level(adapter_line{pin, false}, true, w.need_mask, w.need_value);
    // As a finished run leaves the port: RESET high, SCK low, the supply pins high, the LEDs
    // dark.
    uint8_t power_on_mask[2] = {};
    require_level(*adapter.reset, true, power_on_mask, w.at_power_on);
    require_level(*adapter.sck, false, power_on_mask, w.at_power_on);
    for (unsigned pin : adapter.supply)
        require_level(adapter_line{pin, false}, true, power_on_mask, w.at_power_on);
    for (adapter_item item : adapter_led_items)
        if (const std::optional<adapter_line>& led = adapter_single_line(adapter, item))
            require_level(*led, false, power_on_mask, w.at_power_on);
    for (const wired_line& line : {w.reset, w.sck, w.mosi})
        w.used[line.index] = static_cast<uint8_t>(w.used[line.index] | line.mask);
    for (unsigned i = 0; i < 2; ++i)
        w.used[i] = static_cast<uint8_t>(w.used[i] | w.need_mask[i]);
    w.used[control_index] = static_cast<uint8_t>(w.used[control_index] | control_data_in);
    w.sck_alone[w.sck.index] = w.sck.mask;
    w.mosi_alone[w.mosi.index] = w.mosi.mask;

    trace_pin(w, *adapter.reset, id_reset, "RESET");
    trace_pin(w, *adapter.sck, id_sck, "SCK");
    trace_pin(w, *adapter.mosi, id_mosi, "MOSI");
    trace_pin(w, *adapter.miso, id_miso, "MISO");
    unsigned next = 0;
    for (const adapter_line& enable : adapter.buffer)
        trace_pin(w, enable, other_ids[next++], "buffer");
    for (unsigned pin : adapter.supply)
        trace_pin(w, adapter_line{pin, false}, other_ids[next++], "supply");
    for (unsigned i = 0; i < 4; ++i)
        if (const std::optional<adapter_line>& led = adapter_single_line(adapter, adapter_led_items[i]))
            trace_pin(w, *led, led_ids[i], std::string("LED_") + (adapter_item_word(adapter_led_items[i]) + 4));
    return w;
}

// The port and the target as at power-on, for the wiring as it stands.
void power_on_lines()
{
    latches[data_index] = wiring.at_power_on[data_index];
    latches[control_index] = wiring.at_power_on[control_index];
    released = false;
    driven_since_release = false;
    accesses_after_release = 0;
    driven = false;
    reset_pin = true;
    sck_pin = false;
    mosi_pin = false;
    sck_since = 0;
    listening = false;
    rx = 0;
    bit_count = 0;
    tx = 0xFF;
    chip_miso = true;
    // MISO floats high at the port's input.
    status_value = static_cast<uint8_t>((status_all_open & ~wiring.miso_mask) |
                                        (wiring.miso_port_inverts ? 0 : wiring.miso_mask));
    miso_seen = true;
    host_reset = true;
    host_sck = false;
    host_mosi = false;
    // A cable without a buffer passes the port's levels on from the start; a GPIO chip's lines
    // are inputs until the host requests them.
    if (!wiring.gpio)
        apply_pins(0);
}

// Every access takes the port's bus cycle; its effect is at the start of it.
uint64_t port_cycle()
{
    const uint64_t t = now_ns;
    now_ns = t + access_ns;
    ++board_counters.port_accesses;
    if (released)
        ++accesses_after_release;
    return t;
}

void set_min_level(uint32_t khz)
{
    const uint64_t cycles = khz >= 12000 ? 3 : 2;
    // Rounded up: a level shorter than this is shorter than the cycles asked for.
    min_level_ns = khz == 0 ? 0 : (cycles * 1000000 + khz - 1) / khz;
}

const char* const instruction_names[instruction_kind_count] = {
    "enable", "erase", "flash read", "flash load", "page write", "EEPROM read",
    "EEPROM write", "signature read", "calibration read", "lock/fuse read", "lock/fuse write", "busy poll",
    "extended address", "unknown",
};
const char* const violation_names[violation_kind_count] = {
    "instruction while busy", "MOSI changed while SCK high", "RESET changed mid-instruction",
    "port access after release", "SCK high too short", "SCK low too short", "fixed bit wrong",
    "instruction the part lacks",
};

}  // namespace

void board_port_write(unsigned offset, uint8_t value)
{
    const uint64_t t = port_cycle();
    // The clock stretch repeats the same level: nothing changes on the wire.
    const unsigned index = offset == port_offset_control ? control_index : data_index;
    if ((offset == port_offset_control || offset == port_offset_data) && value != latches[index])
        register_write(index, value, t);
}

uint8_t board_port_read(unsigned offset)
{
    port_cycle();
    switch (offset) {
    case port_offset_status: return status_value;
    case port_offset_data: return latches[data_index];
    default: return latches[control_index];
    }
}

bool board_drive_lines(bool driven_by_host, bool reset, bool sck, bool mosi)
{
    const uint64_t t = port_cycle();
    if (trace) {
        if (reset != host_reset)
            trace_level(id_reset, reset, t);
        if (sck != host_sck)
            trace_level(id_sck, sck, t);
        if (mosi != host_mosi)
            trace_level(id_mosi, mosi, t);
    }
    host_reset = reset;
    host_sck = sck;
    host_mosi = mosi;
    apply_levels(driven_by_host, reset, sck, mosi, t);
    // The host has let go of the lines: the run is over for them, unless it takes them again.
    if (!driven_by_host && !released) {
        released = true;
        accesses_after_release = 0;
    }
    return !driven || chip_miso;
}

bool board_read_miso()
{
    port_cycle();
    return !driven || chip_miso;
}

void board_advance_us(uint64_t us) { now_ns += us * 1000; }

void board_reset()
{
    now_ns = 0;
    access_ns = default_access_ns;
    set_min_level(default_target_khz);
    chip_absent = false;
    miss_short_levels = false;
    trace = nullptr;
    trace_time = 0;
    trace_unit_ns = 1000;
    board_counters = {};
    chip_set_fastest_writes(false);
    chip_set_clock_sources(false, false);
    chip_reset(*find_part("ATmega103"));
    wiring = wiring_of(*builtin_adapter("kestrel"));
    power_on_lines();
}

void board_wire_as(const adapter_definition& adapter)
{
    wiring = wiring_of(adapter);
    power_on_lines();
}

const adapter_definition& board_adapter() { return wiring.adapter; }

bool board_select_part(const char* name)
{
    const part_info* part = find_part(name);
    if (!part)
        return false;
    chip_reset(*part);
    return true;
}

const part_info& board_part() { return chip_part(); }

void board_set_access_ns(uint32_t ns) { access_ns = ns; }
void board_set_target_khz(uint32_t khz) { set_min_level(khz); }
void board_set_fastest_writes(bool fastest) { chip_set_fastest_writes(fastest); }
void board_set_clock_sources(bool crystal, bool external_clock)
{
    chip_set_clock_sources(crystal, external_clock);
}
void board_restore_factory_fuses() { chip_restore_factory_fuses(); }
const char* board_chip_refusal() { return chip_refusal(); }
const char* board_chip_cutoff() { return chip_cutoff_reason(); }

void board_fault_no_chip(bool absent) { chip_absent = absent; }
void board_fault_signature(const uint8_t signature[3]) { chip_set_signature(signature); }
bool board_fault_stuck(board_memory memory, uint32_t address, uint8_t mask)
{
    return chip_set_stuck(memory, address, mask);
}
void board_fault_lose_sync(uint64_t after_instructions) { chip_set_lose_sync(after_instructions); }
void board_fault_miss_short_levels(bool miss) { miss_short_levels = miss; }
void board_fault_stuck_busy(uint64_t at_write) { chip_set_stuck_busy(at_write); }

uint8_t* board_flash() { return chip_flash(); }
uint8_t* board_eeprom() { return chip_eeprom(); }
uint8_t* board_lock_fuse() { return chip_lock_fuse(); }

uint64_t board_now_ns() { return now_ns; }
const board_stats& board_statistics()
{
    board_counters.violations[violation_after_release] = accesses_after_release;
    return board_counters;
}
const char* instruction_kind_name(instruction_kind kind) { return instruction_names[kind]; }
const char* violation_kind_name(violation_kind kind) { return violation_names[kind]; }

void board_trace_to(std::FILE* file)
{
    trace = file;
    if (!trace)
        return;
    trace_time = now_ns;
    trace_unit_ns = access_ns % 1000 == 0 && now_ns % 1000 == 0 ? 1000 : 1;
    std::fprintf(trace, "$version kestrel-sim $end\n$timescale %s $end\n$scope module board $end\n",
                 trace_unit_ns == 1000 ? "1us" : "1ns");
    for (const traced_pin& pin : wiring.traced)
        std::fprintf(trace, "$var wire 1 %c %s $end\n", pin.id, pin.name.c_str());
    std::fprintf(trace, "$upscope $end\n$enddefinitions $end\n#%" PRIu64 "\n$dumpvars\n", now_ns / trace_unit_ns);
    for (const traced_pin& pin : wiring.traced)
        std::fprintf(trace, "%d%c\n", pin_level(pin) ? 1 : 0, pin.id);
    std::fputs("$end\n", trace);
}

void board_trace_flush()
{
    if (trace)
        std::fflush(trace);
}
