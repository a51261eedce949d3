#include "e2e_sim_run.h"

#include "support/run_state.h"

tool_result sim_run(const std::string& name, const std::string& block,
                    const std::vector<std::string>& board_options)
{
    const std::string path = temp_path(name + ".cmd");
    write_file(path, "Begin\n-CFG " + std::string(KESTREL_SOURCE_DIR) + "/db/avr.cfg\n" + block + "\nEnd\n");
    std::vector<std::string> arguments = board_options;
    arguments.push_back(path);
    return run_tool(KESTREL_SIM_PATH, arguments);
}
