// The device nodes of a real system: the entries of the folder as the file system lists them.
#include <filesystem>
#include <system_error>

#include "platform/gpio/gpiod_calls.h"

std::vector<std::string> gpiod_calls_device_nodes(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}
