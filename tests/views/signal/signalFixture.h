// A measurement state for the oscillogram tests: lookup tables, N samples, a few channels on and
// shown with unit sensitivity, and a recording stand-in for the library kernels.
#pragma once

#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/signal/signalKernels.h"

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

class SignalStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        kernelCalls().clear();
    }
    void TearDown() override { resetMeasurementState(); }

    // Channels on and shown, the first of them current; every other channel off.
    static void showChannels(std::initializer_list<int> channels, int32_t n = 32768)
    {
        MeasurementState &s = modValue;
        s.SignalDataN = n;
        s.SignalBegin = 1;
        s.SignalEnd = n;
        s.FreqDesc = 1000;
        for (int ch : channels) {
            s.ChannelOn(ch) = 1;
            s.Active(ch) = 1;
            s.ChannelType(ch) = 1;
            s.Ku(ch) = 1;
            s.ChannelYm(ch) = 100;
            s.ChannelY(ch) = 1000000;
            s.ChannelColor(ch) = 0x0000FF;
            s.ChannelLineWidthSignal(ch) = 1;
        }
        s.FirstChannelActive = *channels.begin();
    }

    struct EnvelopeCall {
        int32_t width, y0, index, first, last;
        double xStep, yScale;
    };
    static std::vector<EnvelopeCall> &kernelCalls()
    {
        static std::vector<EnvelopeCall> calls;
        return calls;
    }

    // The envelope by its contract: per column the largest and the smallest y of its samples.
    static int32_t fakeEnvelope(int32_t width, int32_t y0, double xStep, double yScale, int32_t index,
                                const int16_t *samples, int32_t n, int32_t first, int32_t last, const float *ku,
                                const int32_t *zero, const int32_t *range, const int32_t *zeroCode, int32_t *table)
    {
        if (width < 1)
            return 0; // the binding probe: no columns, nothing to record
        {
            static std::mutex lock; // the drawing calls the envelope from several threads
            std::lock_guard<std::mutex> hold(lock);
            kernelCalls().push_back({width, y0, index, first, last, xStep, yScale});
        }
        for (int i = 0; i < 2 * width; ++i)
            table[i] = 65536;
        for (int32_t s = first; s <= last; ++s) {
            const double g = range[index] == 0 ? 1 : range[index] == 1 ? 4 : range[index] == 2 ? 16 : 64;
            const int32_t y = static_cast<int32_t>(y0 + yScale * zeroCode[index] * 1.25 / ku[index] -
                                                   yScale / ku[index] *
                                                       (samples[(s - 1) * 32 + index] * 1.25 - g * zero[index]));
            const int32_t col = static_cast<int32_t>((s - first) * xStep);
            if (col < 0 || col >= width)
                continue;
            int32_t &top = table[2 * col];
            int32_t &bottom = table[2 * col + 1];
            if (top == 65536 || y > top)
                top = y;
            if (bottom == 65536 || y < bottom)
                bottom = y;
        }
        return 0;
    }

    static signalview::SignalKernels fakeKernels()
    {
        signalview::SignalKernels k;
        k.AccountDataBuildSignal = &fakeEnvelope;
        return k;
    }
};
