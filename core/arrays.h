// Fixed-bounds arrays with the index bounds the measurement state uses (1-based channels, 0-based
// spectra, ...). Two-dimensional arrays keep the first index fastest in memory, so their data()
// can be handed to the library as it is. Bounds are checked in debug and sanitizer builds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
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

// Zero-filled storage of a fixed element count. Plain numeric elements come from calloc, so the
// large matrices (64 MiB of samples, the FFT work arrays) cost no page until they are written.
template <typename T, bool Plain = std::is_trivially_copyable_v<T>>
class Storage {
public:
    explicit Storage(std::size_t n, const T &value = T()) : v_(n, value) {}
    T *data() { return v_.data(); }
    const T *data() const { return v_.data(); }
    std::size_t size() const { return v_.size(); }
    bool operator==(const Storage &o) const = default;

private:
    std::vector<T> v_;
};

template <typename T>
class Storage<T, true> {
public:
    explicit Storage(std::size_t n, const T &value = T()) : n_(n), p_(allocate(n))
    {
        if (!(value == T()))
            std::fill(p_.get(), p_.get() + n_, value);
    }
    Storage(const Storage &o) : n_(o.n_), p_(allocate(o.n_)) { std::memcpy(p_.get(), o.p_.get(), n_ * sizeof(T)); }
    Storage(Storage &&) noexcept = default;
    Storage &operator=(const Storage &o)
    {
        if (this != &o) {
            Storage copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Storage &operator=(Storage &&) noexcept = default;
    T *data() { return p_.get(); }
    const T *data() const { return p_.get(); }
    std::size_t size() const { return n_; }
    bool operator==(const Storage &o) const { return n_ == o.n_ && std::equal(p_.get(), p_.get() + n_, o.p_.get()); }

private:
    struct Free {
        void operator()(T *p) const { std::free(p); }
    };
    static T *allocate(std::size_t n)
    {
        void *p = std::calloc(n ? n : 1, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    std::size_t n_;
    std::unique_ptr<T, Free> p_;
};

// The elements of a fixed-bounds array: Count of them in one block, walked as a plain range.
template <typename T, std::size_t Count>
class Block {
public:
    Block() : v_(Count) {}
    explicit Block(const T &value) : v_(Count, value) {}

    T *data() { return v_.data(); }
    const T *data() const { return v_.data(); }
    static constexpr std::size_t size() { return Count; }
    void fill(const T &value) { std::fill(begin(), end(), value); }
    T *begin() { return v_.data(); }
    T *end() { return v_.data() + Count; }
    const T *begin() const { return v_.data(); }
    const T *end() const { return v_.data() + Count; }
    bool operator==(const Block &other) const = default;

private:
    Storage<T> v_;
};
} // namespace arrays_detail

// One-dimensional array over Lo..Hi (both included).
template <typename T, long Lo, long Hi>
class Arr : public arrays_detail::Block<T, static_cast<std::size_t>(Hi - Lo + 1)> {
public:
    static_assert(Hi >= Lo);
    static constexpr long lo = Lo;
    static constexpr long hi = Hi;
    static constexpr std::size_t count = static_cast<std::size_t>(Hi - Lo + 1);

    using arrays_detail::Block<T, count>::Block;

    T &operator()(long i)
    {
        arrays_detail::check(i, Lo, Hi);
        return this->data()[static_cast<std::size_t>(i - Lo)];
    }
    const T &operator()(long i) const
    {
        arrays_detail::check(i, Lo, Hi);
        return this->data()[static_cast<std::size_t>(i - Lo)];
    }
    bool operator==(const Arr &other) const = default;
};

// Two-dimensional array over (Lo1..Hi1, Lo2..Hi2); the first index varies fastest in memory.
template <typename T, long Lo1, long Hi1, long Lo2, long Hi2>
class Arr2 : public arrays_detail::Block<T, static_cast<std::size_t>(Hi1 - Lo1 + 1) *
                                                static_cast<std::size_t>(Hi2 - Lo2 + 1)> {
public:
    static_assert(Hi1 >= Lo1 && Hi2 >= Lo2);
    static constexpr long lo1 = Lo1, hi1 = Hi1, lo2 = Lo2, hi2 = Hi2;
    static constexpr std::size_t rows = static_cast<std::size_t>(Hi1 - Lo1 + 1);
    static constexpr std::size_t cols = static_cast<std::size_t>(Hi2 - Lo2 + 1);
    static constexpr std::size_t count = rows * cols;

    using arrays_detail::Block<T, count>::Block;

    T &operator()(long i, long j) { return this->data()[offset(i, j)]; }
    const T &operator()(long i, long j) const { return this->data()[offset(i, j)]; }

    // Element offset of (i, j) from data(), first index fastest.
    static std::size_t offset(long i, long j)
    {
        arrays_detail::check(i, Lo1, Hi1);
        arrays_detail::check(j, Lo2, Hi2);
        return static_cast<std::size_t>(i - Lo1) + static_cast<std::size_t>(j - Lo2) * rows;
    }
    bool operator==(const Arr2 &other) const = default;
};
