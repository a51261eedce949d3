// The help menu and its seven pages.
#pragma once

void show_help();
