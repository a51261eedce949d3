// Defining the bytes of a sparse image.
#include "memops/sparse_image.h"

bool define_image_bytes(sparse_image* image, uint64_t address, const uint8_t* data, size_t count,
                        uint32_t origin, image_conflict* conflict)
{
    if (count == 0)
        return true;
    uint64_t last = address + (count - 1);
    if (!image->any || last > image->highest)
        image->highest = last;
    image->any = true;
    if (address >= image->limit)
        return true;

    size_t kept = last < image->limit ? count : static_cast<size_t>(image->limit - address);
    size_t start = static_cast<size_t>(address);
    if (start + kept > image->bytes.size()) {
        image->bytes.resize(start + kept, 0xFF);
        image->origin.resize(start + kept, 0);
    }
    for (size_t i = 0; i < kept; ++i) {
        size_t at = start + i;
        if (image->origin[at] == 0) {
            image->bytes[at] = data[i];
            image->origin[at] = origin;
            ++image->defined;
        } else if (image->bytes[at] != data[i]) {
            *conflict = {at, image->bytes[at], data[i], image->origin[at]};
            return false;
        }
    }
    return true;
}
