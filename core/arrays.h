// Fixed-bounds arrays with the index bounds the measurement state uses (1-based channels, 0-based
// spectra, ...). Two-dimensional arrays keep the first index fastest in memory, so their data()
// can be handed to the library as it is. Bounds are checked in debug and sanitizer builds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef VARNETRIX_CHECKED_ARRAYS
#define VARNETRIX_CHECKED_ARRAYS 0
#endif

namespace arrays_detail {
[[noreturn]] inline void outOfBounds(long index, long lo, long hi)
{
    std::fprintf(stderr, "array index %ld outside %ld..%ld\n", index, lo, hi);
    std::abort();
}
inline void check(long index, long lo, long hi)
{
    if constexpr (VARNETRIX_CHECKED_ARRAYS) {
        if (index < lo || index > hi)
            outOfBounds(index, lo, hi);
    }
}
} // namespace arrays_detail

// One-dimensional array over Lo..Hi (both included).
template <typename T, long Lo, long Hi>
class Arr {
public:
    static_assert(Hi >= Lo);
    static constexpr long lo = Lo;
    static constexpr long hi = Hi;
    static constexpr std::size_t count = static_cast<std::size_t>(Hi - Lo + 1);

    Arr() : v_(count) {}
    explicit Arr(const T &value) : v_(count, value) {}

    T &operator()(long i)
    {
        arrays_detail::check(i, Lo, Hi);
        return v_[static_cast<std::size_t>(i - Lo)];
    }
    const T &operator()(long i) const
    {
        arrays_detail::check(i, Lo, Hi);
        return v_[static_cast<std::size_t>(i - Lo)];
    }

    T *data() { return v_.data(); }
    const T *data() const { return v_.data(); }
    static constexpr std::size_t size() { return count; }
    void fill(const T &value) { std::fill(v_.begin(), v_.end(), value); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }
    bool operator==(const Arr &other) const = default;

private:
    std::vector<T> v_;
};

// Two-dimensional array over (Lo1..Hi1, Lo2..Hi2); the first index varies fastest in memory.
template <typename T, long Lo1, long Hi1, long Lo2, long Hi2>
class Arr2 {
public:
    static_assert(Hi1 >= Lo1 && Hi2 >= Lo2);
    static constexpr long lo1 = Lo1, hi1 = Hi1, lo2 = Lo2, hi2 = Hi2;
    static constexpr std::size_t rows = static_cast<std::size_t>(Hi1 - Lo1 + 1);
    static constexpr std::size_t cols = static_cast<std::size_t>(Hi2 - Lo2 + 1);
    static constexpr std::size_t count = rows * cols;

    Arr2() : v_(count) {}
    explicit Arr2(const T &value) : v_(count, value) {}

    T &operator()(long i, long j) { return v_[offset(i, j)]; }
    const T &operator()(long i, long j) const { return v_[offset(i, j)]; }

    // Element offset of (i, j) from data(), first index fastest.
    static std::size_t offset(long i, long j)
    {
        arrays_detail::check(i, Lo1, Hi1);
        arrays_detail::check(j, Lo2, Hi2);
        return static_cast<std::size_t>(i - Lo1) + static_cast<std::size_t>(j - Lo2) * rows;
    }

    T *data() { return v_.data(); }
    const T *data() const { return v_.data(); }
    static constexpr std::size_t size() { return count; }
    void fill(const T &value) { std::fill(v_.begin(), v_.end(), value); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    bool operator==(const Arr2 &other) const = default;

private:
    std::vector<T> v_;
};
