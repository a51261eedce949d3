#include "platform/sim_backend/summary.h"

#include <cinttypes>
#include <cstdio>

#include "adapter/lookup.h"
#include "platform/sim/board.h"

namespace {

void append_count(std::string& text, bool& first, uint64_t count, const char* name)
{
    char item[96];
    std::snprintf(item, sizeof item, "%s%" PRIu64 " %s", first ? "" : ", ", count, name);
    text += item;
    first = false;
}

}  // namespace

std::string board_summary()
{
    const board_stats& stats = board_statistics();
    char head[160];
    // The cable is named where it is not the tool's own board.
    const adapter_definition& adapter = board_adapter();
    const std::string part = adapter == *builtin_adapter("kestrel")
                                 ? std::string(board_part().name)
                                 : std::string(board_part().name) + " on " + adapter.name;
    // A GPIO adapter's host reaches the board by line sets and reads, not by port accesses.
    std::snprintf(head, sizeof head, "kestrel-sim: %s, %.3f s on real hardware, %" PRIu64 " %s accesses",
                  part.c_str(), static_cast<double>(board_now_ns()) / 1e9, stats.port_accesses,
                  adapter.transport == adapter_transport::gpio ? "line" : "port");
    std::string text = head;
    // A chip that its fuses cut off from serial programming: what the tool could not tell.
    if (const char* reason = board_chip_refusal())
        text += std::string("; chip does not answer: ") + reason;
    else if (const char* cutoff = board_chip_cutoff())
        text += std::string("; from its next reset the chip will not answer: ") + cutoff;

    text += "; instructions: ";
    bool first = true;
    for (int k = 0; k < instruction_kind_count; ++k)
        if (stats.instructions[k] != 0)
            append_count(text, first, stats.instructions[k], instruction_kind_name(static_cast<instruction_kind>(k)));
    if (first)
        text += "none";

    text += "; protocol violations: ";
    uint64_t total = 0;
    for (uint64_t v : stats.violations)
        total += v;
    if (total == 0) {
        text += "none";
        return text;
    }
    char count[32];
    std::snprintf(count, sizeof count, "%" PRIu64 " (", total);
    text += count;
    first = true;
    for (int k = 0; k < violation_kind_count; ++k)
        if (stats.violations[k] != 0)
            append_count(text, first, stats.violations[k], violation_kind_name(static_cast<violation_kind>(k)));
    text += ")";
    return text;
}
