// The process-wide state of the whole tool put back at once, module by module.
#include "run/tool_state.h"

#include "base/fatal_stop.h"
#include "base/open_files.h"
#include "chipdb/identify.h"
#include "command/command_file.h"
#include "help/charset.h"
#include "isp/instructions.h"
#include "lines/gpio_chip.h"
#include "lines/lines.h"
#include "lines/port.h"
#include "memops/dump_file.h"
#include "memops/pass_images.h"
#include "memops/passes.h"
#include "run/command_line_operations.h"
#include "run/command_line_report.h"
#include "target/target.h"

void reset_tool_state()
{
    reset_command_file_state();
    reset_open_files_state();
    reset_fatal_stop_state();
    reset_port_state();
    reset_gpio_chip_state();
    reset_lines_state();
    reset_instructions_state();
    reset_wire_state();
    reset_identify_state();
    reset_target_state();
    reset_passes_state();
    reset_dump_file_state();
    reset_pass_images_state();
    reset_charset_state();
    reset_command_line_operations_state();
    reset_command_line_report_state();
}
