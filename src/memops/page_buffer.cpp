// The fast wire's flash pages, gathered before they go to the chip.
#include "memops/page_buffer.h"

#include "chipdb/identify.h"
#include "isp/fast_wire.h"
#include "isp/instructions.h"
#include "isp/write_timing.h"
#include "memops/memory.h"

namespace {

constexpr uint8_t erased = 0xFF;

// The page being gathered: the bytes given so far, each at its place in the page. A raw file
// fills a page from its start; a text image may leave holes, which are neither loaded nor
// written, so the chip's page buffer keeps 0xFF there and the flash cell stays as it is.
uint8_t page[256];
bool given[256];
uint32_t page_first = 0;   // the counter of page[0], the page's first byte
uint32_t page_end = 0;     // one past the last byte given; 0: the page holds none

uint32_t page_bytes()
{
    return chip_record.size_Page;
}

// The byte of the page that data polling can watch: the last one loaded with a value the part
// does not answer while the page is being written; -1 when there is none.
int poll_index(const part_timing* timing)
{
    for (uint32_t i = page_end; i-- > 0;)
        if (given[i] && (timing == nullptr || !looks_busy(*timing, written_memory::flash, page[i])))
            return static_cast<int>(i);
    return -1;
}

void write_gathered_page()
{
    bool all_erased = true;
    for (uint32_t i = 0; i < page_end; ++i)
        all_erased = all_erased && (!given[i] || page[i] == erased);
    if (!all_erased) {
        for (uint32_t i = 0; i < page_end; ++i)
            if (given[i])
                load_flash_at(page_first + i, page[i]);
        const int poll = poll_index(chip_timing());
        write_flash_page_polled(page_first + page_end - 1,
                                page_first + static_cast<uint32_t>(poll < 0 ? 0 : poll),
                                poll < 0 ? -1 : page[poll]);
    }
    for (uint32_t i = 0; i < page_end; ++i)
        given[i] = false;
    page_end = 0;
}

}  // namespace

bool pages_buffered()
{
    const uint32_t size = page_bytes();
    return fast_wire && size >= 2 && size <= sizeof page && (size & (size - 1)) == 0;
}

void buffer_flash_byte(uint32_t counter, uint8_t byte)
{
    const uint32_t first = counter - counter % page_bytes();
    if (page_end != 0 && first != page_first)
        write_gathered_page();
    page_first = first;
    const uint32_t index = counter - first;
    page[index] = byte;
    given[index] = true;
    if (index >= page_end)
        page_end = index + 1;
    if (index == page_bytes() - 1)
        write_gathered_page();
}

void flush_flash_page()
{
    if (page_end != 0)
        write_gathered_page();
}
