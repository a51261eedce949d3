// A command file that opens but cannot be read: a directory, or a read that fails. The run
// must say that the command file cannot be read, not that it holds no block.
#include <gtest/gtest.h>

#include "e2e_faults_stop.h"

namespace faults {
namespace {

TEST(fault_matrix, a_command_file_that_cannot_be_read_is_reported_as_such)
{
    for (const char* name : {"$U/folder", "/proc/self/mem"}) {
        SCOPED_TRACE(name);
        expect_command_file_refused(name, false);
    }
}

}  // namespace
}  // namespace faults
