// The GPIO transport's tests: a folder standing in for /dev with a Raspberry Pi 4's two chips
// in it, the stand-in chips behind them, and a fresh simulated board.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/gpiod_stand_in.h"
#include "platform/gpio/gpio_lines.h"
#include "platform/sim/board.h"
#include "support/scratch_folder.h"

// The lines a Raspberry Pi's header gives the target's signals, as they are usually wired.
constexpr unsigned pi_reset = 25;
constexpr unsigned pi_sck = 11;
constexpr unsigned pi_mosi = 10;
constexpr unsigned pi_miso = 9;

// Bits of gpio_set for the outputs as the tests request them: RESET, SCK, MOSI.
constexpr uint64_t out_reset = 1;
constexpr uint64_t out_sck = 2;
constexpr uint64_t out_mosi = 4;

class gpio_transport : public ::testing::Test {
protected:
    scratch_folder dev{"kestrel-gpio"};
    const std::filesystem::path& root = dev.path();
    std::string chip0;   // the header's chip: gpiochip0, pinctrl-bcm2711, 58 lines
    std::string chip1;   // the firmware's expander: gpiochip1, raspberrypi-exp-gpio, 8 lines

    void SetUp() override
    {
        gpio_set_device_folder(root.c_str());
        fake_gpio_reset();
        board_reset();
        chip0 = add_chip("gpiochip0", "pinctrl-bcm2711", 58);
        chip1 = add_chip("gpiochip1", "raspberrypi-exp-gpio", 8);
    }

    void TearDown() override
    {
        gpio_release();
        fake_gpio_reset();
    }

    // A chip's device node (a plain file: the stand-in answers for it) and the chip behind it.
    std::string add_chip(const std::string& name, const std::string& label, unsigned lines)
    {
        const std::string path = node(name);
        std::ofstream{path};
        fake_gpio_add_chip(path, name, label, lines);
        return path;
    }

    std::string node(const std::string& name) const { return (root / name).string(); }

    // RESET, SCK and MOSI as outputs (RESET high, the others low), MISO as the input, on the
    // header's chip.
    bool request_pi_lines(bool reset_level = true)
    {
        const gpio_line outputs[] = {
            {pi_reset, false, reset_level}, {pi_sck, false, false}, {pi_mosi, false, false}};
        const gpio_line inputs[] = {{pi_miso, false, false}};
        return gpio_request(outputs, 3, inputs, 1);
    }
};
