// Finding the chip database that "-CFG" names: as given, or, for a bare name that the current
// folder does not hold, in the installed data folder, so that "-CFG avr.cfg" works from any
// folder once Kestrel is installed.
#pragma once

#include <cstdio>
#include <string>

struct database_file {
    FILE* file;          // opened with open_file (a stop closes it); nullptr when none opened
    std::string path;    // the path opened; the name as given when none was
    std::string failure; // when none opened: the file and the system's reason
};

database_file open_chip_database(const char* name);
