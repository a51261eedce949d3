// Process start: the backend takes its own options, then one run.
#include "platform/platform.h"
#include "run/run_sequence.h"

int main(int argc, char** argv)
{
    platform_start(argc, argv);
    platform_exit(run_sequence(argc, argv));
}
