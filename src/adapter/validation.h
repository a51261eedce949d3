// The rules every adapter definition keeps before any port is touched: the required signals
// are there, every output is on a pin the port drives, MISO on one it reads, and no pin is
// given twice. A GPIO adapter's lines are checked against its chip when it is opened (which
// offsets it has, which are free); here, that it names its chip, gives no line twice, has at
// most one buffer enable and nothing only a parallel-port cable has.
#pragma once

#include <string>
#include <vector>

#include "adapter/adapter.h"

struct adapter_problem {
    adapter_item item;
    // A pin given twice: the other item that has it (the same item for a pin twice in one
    // list). Otherwise the same as item.
    adapter_item other;
    // The item is not there at all (a required signal): no line of a file shows the fault.
    bool missing = false;
    std::string reason;
};

// Every rule the definition breaks, item by item in file order; none for a good definition.
std::vector<adapter_problem> adapter_problems(const adapter_definition& definition);
