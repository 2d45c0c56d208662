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
        cleared_ = false;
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
            cleared_ = clearOnWrap;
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
        const Slots taken(channelOn);
        unpackRun(samples, codes_.get(), std::clamp(frames, 0, frames_), taken);
    }

    // Frames of the record, counted from its first: the frames first .. end - 1.
    struct Span {
        int64_t first = 0;
        int64_t end = 0;
    };

    // Whole frames put into the ring since it was sized: the pages before the current one and the
    // whole frames of the current one.
    int64_t framesPut() const
    {
        return channels_ > 0 ? (static_cast<int64_t>(pageNumber_) - 1) * frames_ + position_ / channels_ : 0;
    }

    // The first frame of the record the ring still holds whole: the current page's first after a
    // wrap that cleared the ring, else the first frame of the page before that the current one has
    // not yet written into (a frame written in part holds codes of both).
    int64_t oldestHeld() const
    {
        if (pageNumber_ <= 1 || channels_ <= 0)
            return 0;
        const int64_t pageStart = (static_cast<int64_t>(pageNumber_) - 1) * frames_;
        if (cleared_)
            return pageStart;
        return pageStart - frames_ + (static_cast<int64_t>(position_) + channels_ - 1) / channels_;
    }

    // The latest whole frames the ring holds, at most `rows` of them, ending at the newest; with
    // `fromPageStart` none before the first frame of the page of `rows` frames that holds the newest
    // (pages counted from the record's first frame).
    Span latest(int32_t rows, bool fromPageStart) const
    {
        const int64_t end = framesPut();
        if (rows < 1 || end < 1)
            return {end, end};
        int64_t first = std::max(oldestHeld(), end - rows);
        if (fromPageStart)
            first = std::max(first, (end - 1) / rows * rows);
        return {std::min(first, end), end};
    }

    // Unpacks the frames of `span` (as latest gives them: all held by the ring) into rows 0.. of the
    // sample matrix, oldest first, as unpack does.
    void unpackSpan(int16_t *samples, Span span, const int32_t *channelOn) const
    {
        if (!codes_ || !samples || !channelOn || frames_ < 1 || span.end <= span.first)
            return;
        const Slots taken(channelOn);
        const auto at = static_cast<int32_t>(span.first % frames_);
        const auto count = static_cast<int32_t>(std::min<int64_t>(span.end - span.first, frames_));
        // From the first frame's place to the ring's end, then on from its start.
        const int32_t head = std::min(count, frames_ - at);
        unpackRun(samples, codes_.get() + static_cast<std::size_t>(at) * channels_, head, taken);
        unpackRun(samples + static_cast<std::size_t>(head) * kSlots, codes_.get(), count - head, taken);
    }

    int64_t pageCodes() const { return static_cast<int64_t>(channels_) * frames_; }
    std::size_t capacity() const { return static_cast<std::size_t>(frames_) * kSlots; }
    int32_t position() const { return position_; } // codes of the current page written, P
    int32_t pageCount() const { return pageCount_; }   // A
    int32_t pageNumber() const { return pageNumber_; } // B
    const int16_t *codes() const { return codes_.get(); }

private:
    // The slots a frame's codes go to, in order.
    struct Slots {
        explicit Slots(const int32_t *channelOn)
        {
            for (int l = 0; l < kSlots; ++l)
                if (channelOn[l] == 1)
                    slot[on++] = l;
        }
        int slot[kSlots] = {};
        int on = 0;
    };

    // Unpacks `rows` frames from `src` into rows 0.. of `samples`.
    static void unpackRun(int16_t *samples, const int16_t *src, int32_t rows, const Slots &taken)
    {
        const int on = taken.on;
        if (on > 0 && taken.slot[on - 1] - taken.slot[0] == on - 1) {
            // One run of slots: a row is one copy.
            for (int32_t f = 0; f < rows; ++f, src += on)
                std::memcpy(samples + static_cast<std::size_t>(f) * kSlots + taken.slot[0], src,
                            sizeof(int16_t) * static_cast<std::size_t>(on));
            return;
        }
        for (int32_t f = 0; f < rows; ++f) {
            int16_t *dst = samples + static_cast<std::size_t>(f) * kSlots;
            for (int k = 0; k < on; ++k)
                dst[taken.slot[k]] = *src++;
        }
    }

    std::unique_ptr<int16_t[]> codes_;
    int32_t channels_ = 0;
    int32_t frames_ = 0;
    int32_t position_ = 0;
    int32_t pageCount_ = 1;
    int32_t pageNumber_ = 1;
    bool cleared_ = false; // the last wrap cleared the ring
};

} // namespace vnx
