// The adapter's stages: "-Adapter" read and chosen, and the search for the cable.
#include "run/adapter_stages.h"

#include <string>
#include <vector>

#include "adapter/builtin_adapters.h"
#include "adapter/lookup.h"
#include "adapter/search.h"
#include "base/fatal_stop.h"
#include "command/command_file.h"
#include "isp/instructions.h"
#include "lines/lines.h"
#include "platform/console.h"

namespace {

// "a", "a and b", "a, b and c".
std::string names_of(const std::vector<const adapter_definition*>& adapters)
{
    std::string text;
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (i > 0)
            text += i + 1 == adapters.size() ? " and " : ", ";
        text += adapters[i]->name;
    }
    return text;
}

// How the run names an adapter: the command file's key, or the command line's option.
std::string adapter_option()
{
    return command_line_style() ? "-c" : "-Adapter";
}

// The pin-outs that the chip would have answered alike: the search cannot tell which the cable
// is, and one of them may have LEDs the one taken lacks.
void name_the_alike(const adapter_definition& taken)
{
    std::vector<const adapter_definition*> alike;
    for (const adapter_definition& other : builtin_adapters())
        if (&other != &taken && answer_alike(taken, other))
            alike.push_back(&other);
    if (alike.empty())
        return;
    if (alike.size() == 1)
        console_notice(nullptr, "%s is wired alike and answers the same: if that is the cable, name it with %s",
                       alike[0]->name.c_str(), (adapter_option() + " " + alike[0]->name).c_str());
    else
        console_notice(nullptr, "%s are wired alike and answer the same: if the cable is one of them, name "
                                "it with %s",
                       names_of(alike).c_str(), adapter_option().c_str());
}

}  // namespace

void choose_adapter_of_keys()
{
    const char* word = argument_of(key_id::adapter);
    if (word != nullptr)
        choose_adapter_named(word, "Key -Adapter");
}

bool choose_adapter_named(const char* word, const char* fault)
{
    const adapter_choice choice = choose_adapter(word);
    if (!choice.ok())
        fatal_stop("%s: %s", fault, choice.fault.c_str());
    if (choice.search)
        return true;
    use_adapter(choice.definition);
    if (builtin_adapter(word) != nullptr)
        console_detail("Adapter", "%s", choice.definition.name.c_str());
    else
        console_detail("Adapter", "%s (from %s)", choice.definition.name.c_str(), word);
    return false;
}

bool adapter_search_asked()
{
    const char* word = argument_of(key_id::adapter);
    return word != nullptr && is_search_word(word);
}

void search_adapter()
{
    const std::vector<const adapter_definition*> order = adapter_search_order();
    // Said in either interface: the port's every pin is about to move.
    console_notice("Adapter auto",
                   "every data and control pin of the port is driven in turn, with each of the %zu built-in "
                   "pin-outs, until the chip answers Programming Enable",
                   order.size());
    for (const adapter_definition* candidate : order) {
        use_adapter(*candidate, unused_pins::high);
        if (programming_enable_answered()) {
            use_adapter(*candidate);
            console_notice("Adapter", "%s (the chip answered)", candidate->name.c_str());
            name_the_alike(*candidate);
            return;
        }
        console_detail(nullptr, "%s: no answer", candidate->name.c_str());
    }
    fatal_stop("Chip not found! None of the %zu built-in adapters got an answer", order.size());
}
