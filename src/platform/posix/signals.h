// SIGINT, SIGTERM, SIGHUP and SIGPIPE set a flag that the tool polls; the handler itself does
// nothing else.
#pragma once

void install_interrupt_handlers();
