#include "support/whole_run.h"

#include "run/run_sequence.h"
#include "support/run_state.h"

int run_whole(const std::vector<std::string>& lines)
{
    std::string text = "Begin\n-CFG " KESTREL_SOURCE_DIR "/db/avr.cfg\n";
    for (const std::string& line : lines)
        text += line + "\n";
    text += "End\n";
    const std::string command = temp_path("whole-run.cmd");
    write_file(command, text);
    char tool[] = "kestrel-sim";
    std::string path = command;
    char* argv[] = {tool, path.data(), nullptr};
    int returned = -1;
    const int stopped = exit_status_of([&] { returned = run_sequence(2, argv); });
    return stopped == -1 ? returned : stopped;
}
