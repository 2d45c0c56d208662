// The FFT block sizes the spectrum analysis offers, as the spectrum-analyser dialog lists them:
// "Нет" (0, no block size), then 512, 1024, ... 1048576. Plain values, so the data-file readers, the
// settings load and the dialog share one list.
#pragma once

#include <cstdint>

namespace fftBlockSizes {

inline constexpr int kFirstPower = 9;  // 512
inline constexpr int kLastPower = 20;  // 1048576
inline constexpr int kItems = kLastPower - kFirstPower + 2; // with "Нет"

// The item of the list for a block size: 0 ("Нет") for no size (0, or a negative one); for a
// positive size the largest size of the list not above it, the smallest (512) below that. A size
// asks for a spectrum: only "Нет" turns it off.
constexpr int itemOf(int32_t blockSize)
{
    if (blockSize <= 0)
        return 0;
    int item = 1;
    for (int k = kFirstPower; k <= kLastPower; ++k)
        if ((int32_t(1) << k) <= blockSize)
            item = k - kFirstPower + 1;
    return item;
}

// The block size of an item; 0 for "Нет" and for an item the list does not have.
constexpr int32_t sizeOf(int item)
{
    if (item < 1 || item > kItems - 1)
        return 0;
    return int32_t(1) << (kFirstPower + item - 1);
}

// The size the list shows for a value: a size of the list stays, anything else becomes the item
// itemOf chooses (1000 -> 512, 300 -> 512, above 1048576 -> 1048576, 0 and below -> 0).
constexpr int32_t shown(int32_t blockSize)
{
    return sizeOf(itemOf(blockSize));
}

static_assert(shown(1000) == 512 && shown(4096) == 4096 && shown(300) == 512 && shown(1) == 512 &&
              shown(0) == 0 && shown(-5) == 0 && shown(2000000) == 1048576);

} // namespace fftBlockSizes
