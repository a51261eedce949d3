// Where the ppdev backend finds port n (1 = LPT1): the device node <device_prefix><n-1>, the
// base address in <proc_prefix><n-1>/base-addr and the driver that holds the port now in
// <proc_prefix><n-1>/devices/active. Fixed for the tool; tests point them at files of their
// own.
#pragma once

#include <cstdint>
#include <string>

void ppdev_set_paths(const char* device_prefix, const char* proc_prefix);
std::string ppdev_device_path(uint8_t lpt_number);
std::string ppdev_base_addr_path(uint8_t lpt_number);
std::string ppdev_active_device_path(uint8_t lpt_number);
