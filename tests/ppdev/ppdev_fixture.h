// The ppdev backend's tests: a directory standing in for the system's files, and the requests
// the stand-in driver saw.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "ioctl_stand_in.h"
#include "platform/platform.h"
#include "platform/ppdev/ppdev_paths.h"
#include "support/text.h"

// A fresh directory standing in for /dev and /proc/sys/dev/parport, with device nodes made
// as plain files (ppdev_ioctl is the stand-in, so nothing ever reaches them).
class ppdev_backend : public ::testing::Test {
protected:
    std::filesystem::path root;

    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrel-ppdev-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "dev");
        std::filesystem::create_directories(root / "proc");
        ppdev_set_paths((root / "dev" / "parport").c_str(), (root / "proc" / "parport").c_str());
        stand_in_reset();
        platform_port_close();
    }

    void TearDown() override
    {
        platform_port_close();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void make_device(unsigned index)
    {
        std::ofstream(root / "dev" / ("parport" + std::to_string(index)));
    }

    void make_base_addr(unsigned index, const std::string& contents)
    {
        std::filesystem::path dir = root / "proc" / ("parport" + std::to_string(index));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "base-addr") << contents;
    }

    // The kernel's note of the driver that holds the port now ("none" when it is free).
    void make_active_device(unsigned index, const std::string& contents)
    {
        std::filesystem::path dir =
            root / "proc" / ("parport" + std::to_string(index)) / "devices";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "active") << contents;
    }

    std::string device_name(unsigned index)
    {
        return (root / "dev" / ("parport" + std::to_string(index))).string();
    }
};

inline std::vector<unsigned long> requests()
{
    std::vector<unsigned long> list;
    for (const ioctl_call& call : stand_in_calls())
        list.push_back(call.request);
    return list;
}

