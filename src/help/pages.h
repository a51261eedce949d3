// The text of the help: the menu and its seven pages, in UTF-8, one entry per printed line.
#pragma once

#include <span>

constexpr int help_page_count = 7;

// The prompt after which a page waits for any key. A page that stops holds this very pointer
// at the place of each stop.
extern const char help_continue_prompt[];

std::span<const char* const> help_menu();
// Pages 1 to help_page_count.
std::span<const char* const> help_page(int number);
