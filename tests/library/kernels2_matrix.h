// A sample matrix of exactly the rows a test needs (so reading past them is caught), with
// per-channel tables of 32 entries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct TestMatrix {
    explicit TestMatrix(int32_t rows) : rows(rows), data(static_cast<std::size_t>(rows) * 32, 0) {}

    int16_t &at(int32_t row, int32_t ch) { return data[static_cast<std::size_t>(row) * 32 + (ch - 1)]; }
    // Fills channel ch (from 1) with f(row), rows from 0.
    void fill(int32_t ch, const std::function<int32_t(int32_t)> &f)
    {
        for (int32_t r = 0; r < rows; ++r)
            at(r, ch) = static_cast<int16_t>(f(r));
    }
    std::vector<int16_t> column(int32_t ch)
    {
        std::vector<int16_t> v(static_cast<std::size_t>(rows));
        for (int32_t r = 0; r < rows; ++r)
            v[static_cast<std::size_t>(r)] = at(r, ch);
        return v;
    }

    int32_t rows;
    std::vector<int16_t> data;
};

using ChannelTable = std::array<int32_t, 32>;

inline ChannelTable channelTable(std::initializer_list<std::pair<int32_t, int32_t>> entries, int32_t rest = 0)
{
    ChannelTable t;
    t.fill(rest);
    for (auto [ch, v] : entries)
        t[static_cast<std::size_t>(ch - 1)] = v;
    return t;
}
