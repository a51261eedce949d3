// SIGINT, SIGTERM, SIGHUP and SIGPIPE set a flag that the tool polls; the handler itself does
// nothing else.
#pragma once

void install_interrupt_handlers();

// Marks the run interrupted, as the handlers do: for a console that has gone away without a
// signal to say so (standard output closed, or on a full disk).
void mark_interrupted();
