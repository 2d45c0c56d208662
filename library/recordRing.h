// The display ring of a continuous record: one page of R interleaved frames of C codes, into which
// the record thread puts every block it has written to the file, wrapping when a block no longer
// fits. The page counters A (pages seen) and B (the page being filled) both start at 1 and grow by
// 1 at every wrap. R x 32 codes are kept, so that an unpack with any channel table of at most 32
// entries stays inside the ring. The caller guards the ring against concurrent use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace vnx {

class DisplayRing {
public:
    static constexpr int kSlots = 32;

    // Sizes the ring for `channels` codes per frame and `frames` frames, zeroed; false without
    // memory (the ring is then empty).
    bool allocate(int32_t channels, int32_t frames)
    {
        codes_.reset();
        channels_ = channels;
        frames_ = frames;
        position_ = 0;
        pageCount_ = pageNumber_ = 1;
        codes_.reset(new (std::nothrow) int16_t[capacity()]());
        return codes_ != nullptr;
    }
    void release() { codes_.reset(); }
    bool allocated() const { return codes_ != nullptr; }

    // Puts one block of `words` codes (at most channels x frames) behind the codes of the current
    // page; a block that no longer fits fills the page, starts the next one at code 0 (clearing
    // the whole ring first when `clearOnWrap` is set) and counts the wrap.
    void put(const int16_t *block, int32_t words, bool clearOnWrap)
    {
        const int64_t page = pageCodes();
        if (position_ + words > page) {
            const auto n = static_cast<int32_t>(page - position_);
            std::memcpy(codes_.get() + position_, block, sizeof(int16_t) * static_cast<std::size_t>(n));
            if (clearOnWrap)
                std::fill_n(codes_.get(), capacity(), int16_t{0});
            std::memcpy(codes_.get(), block + n, sizeof(int16_t) * static_cast<std::size_t>(words - n));
            position_ = words - n;
            ++pageCount_;
            ++pageNumber_;
        } else {
            std::memcpy(codes_.get() + position_, block, sizeof(int16_t) * static_cast<std::size_t>(words));
            position_ += words;
        }
    }

    // Unpacks the first `frames` frames (at most the ring's) into the sample matrix of 32 codes per
    // row: for each frame, the next code goes to every slot whose `channelOn` entry is 1.
    void unpack(int16_t *samples, int32_t frames, const int32_t *channelOn) const
    {
        if (!codes_ || !samples || !channelOn)
            return;
        int slots[kSlots];
        int on = 0;
        for (int l = 0; l < kSlots; ++l)
            if (channelOn[l] == 1)
                slots[on++] = l;
        const int32_t rows = std::clamp(frames, 0, frames_);
        const int16_t *src = codes_.get();
        if (on > 0 && slots[on - 1] - slots[0] == on - 1) {
            // One run of slots: a row is one copy.
            for (int32_t f = 0; f < rows; ++f, src += on)
                std::memcpy(samples + static_cast<std::size_t>(f) * kSlots + slots[0], src,
                            sizeof(int16_t) * static_cast<std::size_t>(on));
            return;
        }
        for (int32_t f = 0; f < rows; ++f) {
            int16_t *dst = samples + static_cast<std::size_t>(f) * kSlots;
            for (int k = 0; k < on; ++k)
                dst[slots[k]] = *src++;
        }
    }

    int64_t pageCodes() const { return static_cast<int64_t>(channels_) * frames_; }
    std::size_t capacity() const { return static_cast<std::size_t>(frames_) * kSlots; }
    int32_t position() const { return position_; } // codes of the current page written, P
    int32_t pageCount() const { return pageCount_; }   // A
    int32_t pageNumber() const { return pageNumber_; } // B
    const int16_t *codes() const { return codes_.get(); }

private:
    std::unique_ptr<int16_t[]> codes_;
    int32_t channels_ = 0;
    int32_t frames_ = 0;
    int32_t position_ = 0;
    int32_t pageCount_ = 1;
    int32_t pageNumber_ = 1;
};

} // namespace vnx
