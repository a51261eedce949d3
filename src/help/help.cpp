// PLACEHOLDER until the help pages land.
#include "help/help.h"

void show_help() {}
