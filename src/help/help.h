// The help menu and its seven pages.
#pragma once

// Shows the menu and the pages the user picks with a digit; returns on Esc at the menu, or
// when standard input has ended.
void show_help();
