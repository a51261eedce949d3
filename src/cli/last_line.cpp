// The last line's words for each outcome, and the status they add up to.
#include "cli/last_line.h"

#include "base/formatted_text.h"
#include "cli/job.h"
#include "cli/time_text.h"

namespace {

std::string bytes_text(uint64_t count)
{
    return formatted_text("%llu byte%s", static_cast<unsigned long long>(count), count == 1 ? "" : "s");
}

// "flash 11636 bytes", or a small memory's values: "lfuse 0xe2", "signature 0x1e 0x95 0x0f".
std::string subject(const operation_outcome& o)
{
    if (o.values.empty())
        return o.memory + " " + bytes_text(o.bytes);
    std::string text = o.memory;
    for (uint8_t value : o.values)
        text += formatted_text(" 0x%02x", static_cast<unsigned>(value));
    return text;
}

std::string differ_text(uint64_t differing)
{
    return formatted_text("%llu %s", static_cast<unsigned long long>(differing),
                          differing == 1 ? "byte differs" : "bytes differ");
}

const char* action_noun(outcome_action action)
{
    switch (action) {
    case outcome_action::erase: return "erase";
    case outcome_action::write: return "write";
    case outcome_action::verify: return "verification";
    case outcome_action::read: return "read";
    }
    return "";
}

std::string outcome_text(const operation_outcome& o)
{
    if (o.action == outcome_action::erase && o.end == outcome_end::dry_run)
        return std::string("chip would be erased") +
               (!o.eeprom_kept  ? ""
                : *o.eeprom_kept ? " (its eeprom kept: EESAVE programmed)"
                                 : " (and its eeprom)");
    if (o.action == outcome_action::erase)
        return o.end == outcome_end::done ? "chip erased" : "chip erase stopped";
    if (o.end == outcome_end::stopped)
        return formatted_text("%s %s stopped after %llu of %s", o.memory.c_str(), action_noun(o.action),
                              static_cast<unsigned long long>(o.bytes), bytes_text(o.total).c_str());
    switch (o.action) {
    case outcome_action::write:
        if (o.end == outcome_end::dry_run)
            return subject(o) + " would be written";
        if (o.differing)
            return subject(o) + " written, verification failed: " + differ_text(o.differing);
        return subject(o) + (o.verified ? " written and verified" : " written");
    case outcome_action::verify:
        if (o.differing)
            return formatted_text("%s verification failed: %llu of %s differ%s", o.memory.c_str(),
                                  static_cast<unsigned long long>(o.differing), bytes_text(o.bytes).c_str(),
                                  o.differing == 1 ? "s" : "");
        return subject(o) + " verified";
    case outcome_action::read:
        return subject(o) + (o.file == standard_stream_name ? " read to standard output" : " read into " + o.file);
    case outcome_action::erase:
        break;
    }
    return {};
}

}  // namespace

std::string last_line(const std::string& chip, const std::vector<operation_outcome>& outcomes, bool dry_run,
                      uint64_t elapsed_ms)
{
    std::string line = chip.empty() ? "" : chip + ": ";
    if (outcomes.empty())
        line += "identified, nothing else to do";
    for (size_t i = 0; i < outcomes.size(); ++i)
        line += (i ? ", " : "") + outcome_text(outcomes[i]);
    if (dry_run)
        line += "; nothing written: -n";
    return line + " (" + elapsed_text(elapsed_ms) + ")";
}

int outcomes_status(const std::vector<operation_outcome>& outcomes)
{
    int status = 0;
    for (const operation_outcome& o : outcomes) {
        if (o.end == outcome_end::stopped)
            return 1;
        if (o.differing)
            status = 2;
    }
    return status;
}
