#include "platform/posix/signals.h"

#include <csignal>

#include "platform/platform.h"

namespace {

volatile std::sig_atomic_t interrupt_seen = 0;

void on_interrupt(int)
{
    interrupt_seen = 1;
}

}  // namespace

void install_interrupt_handlers()
{
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // The console going away (a closed pipe, a dropped ssh session) must not kill the tool with
    // the chip held in reset and a dump half written: it ends the run like Ctrl-C.
    sigaction(SIGPIPE, &action, nullptr);
}

void mark_interrupted()
{
    interrupt_seen = 1;
}

bool platform_interrupted()
{
    return interrupt_seen != 0;
}
