// The fast wire's flash pages, gathered before they go to the chip.
#include "memops/page_buffer.h"

#include "chipdb/identify.h"
#include "isp/fast_wire.h"
#include "isp/instructions.h"
#include "isp/write_timing.h"
#include "memops/memory.h"

namespace {

constexpr uint8_t erased = 0xFF;

uint8_t page[256];
uint32_t page_first = 0;   // the counter of page[0]
uint32_t page_count = 0;   // bytes gathered

uint32_t page_bytes()
{
    return chip_record.size_Page;
}

// The byte of the page that data polling can watch: the last one loaded with a value the part
// does not answer while the page is being written; -1 when there is none.
int poll_index(const part_timing* timing)
{
    for (uint32_t i = page_count; i-- > 0;)
        if (timing == nullptr || !looks_busy(*timing, written_memory::flash, page[i]))
            return static_cast<int>(i);
    return -1;
}

void write_gathered_page()
{
    bool all_erased = true;
    for (uint32_t i = 0; i < page_count; ++i)
        all_erased = all_erased && page[i] == erased;
    if (!all_erased) {
        for (uint32_t i = 0; i < page_count; ++i)
            load_flash_at(page_first + i, page[i]);
        const int poll = poll_index(chip_timing());
        write_flash_page_polled(page_first + page_count - 1,
                                page_first + static_cast<uint32_t>(poll < 0 ? 0 : poll),
                                poll < 0 ? -1 : page[poll]);
    }
    page_count = 0;
}

}  // namespace

bool pages_buffered()
{
    const uint32_t size = page_bytes();
    return fast_wire && size >= 2 && size <= sizeof page && (size & (size - 1)) == 0;
}

void buffer_flash_byte(uint32_t counter, uint8_t byte)
{
    if (page_count == 0)
        page_first = counter;
    page[page_count++] = byte;
    if (counter % page_bytes() == page_bytes() - 1)
        write_gathered_page();
}

void flush_flash_page()
{
    if (page_count != 0)
        write_gathered_page();
}
