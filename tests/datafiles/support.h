// Shared helpers of the data-file tests.
#pragma once

#include "core/cp1251.h"
#include "core/modValue.h"
#include "datafiles/loader.h"
#include "tests/datafiles/fixtures.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <vector>

namespace dftest {

// The length goes in explicitly, so the decoder is handed the whole string, a zero byte inside it
// included.
inline QString cp(const std::string &bytes)
{
    return cp1251::decode(bytes.data(), bytes.size());
}

// The source is built on the vector's own memory and used up within this call. Without a second
// argument the load goes into the global modValue, which is why tests can check modValue straight
// afterwards.
inline vnx::LoadResult loadBytes(const std::vector<uint8_t> &bytes, MeasurementState &state = modValue)
{
    vnx::MemorySource source(bytes.data(), bytes.size());
    return vnx::loadDataFile(source, state);
}

// Everything a file load may change, as bytes, to show that a refused file changed nothing.
inline QByteArray fingerprint(const MeasurementState &s)
{
    QByteArray b;
    // Copies the object's own bytes, so it suits plain numbers and flags; a QString would
    // contribute its internals instead of its characters and goes through text below.
    auto raw = [&](const auto &v) { b.append(reinterpret_cast<const char *>(&v), sizeof v); };
    // The closing zero keeps neighbouring strings apart: without it "ab" then "c" would give the
    // same bytes as "a" then "bc".
    auto text = [&](const QString &t) { b.append(t.toUtf8()).append('\0'); };
    auto arr = [&](const auto &a) { b.append(reinterpret_cast<const char *>(a.data()), static_cast<qsizetype>(a.size() * sizeof(*a.data()))); };
    raw(s.FileVersionMajor), raw(s.FileVersionMinor), raw(s.FileVersionRevision), raw(s.Polus), raw(s.FreqSety);
    raw(s.NumberRotorRecord), raw(s.StepDesc), raw(s.RecordDuration), raw(s.FreqDesc), raw(s.FreqDescR);
    raw(s.FreqRotorN), raw(s.FreqOneGarmonic), raw(s.Agregat), raw(s.FileDateTime), raw(s.Imposition);
    raw(s.FirstChannelActive), raw(s.BlockSizeFFT), raw(s.BlockSizeFFTa), raw(s.BlockSizeFFTr);
    raw(s.ChannelDifferential), raw(s.ChannelOnCount), raw(s.SignalDataN), raw(s.SignalBegin), raw(s.SignalEnd);
    raw(s.InputMode), raw(s.SynchroAdType), raw(s.SynchroAdMode), raw(s.SynchroAdChannel), raw(s.SynchroAdPorog);
    raw(s.ViewStyle), raw(s.SolidMode), raw(s.FreqADC), raw(s.MarkerN), raw(s.BlockCount), raw(s.BlockNumber);
    raw(s.BlockScale), raw(s.SolidDataOffset), raw(s.SolidSamples);
    text(s.Station), text(s.Mode), text(s.E140SerialNumber), text(s.SolidFileName), text(s.PathFileData);
    arr(s.ChannelOn), arr(s.Active), arr(s.ChannelType), arr(s.Ku), arr(s.Zero), arr(s.KS), arr(s.ChannelColor);
    arr(s.ChannelVolume), arr(s.ChannelY), arr(s.ChannelYm), arr(s.ProbeFreq), arr(s.Filter);
    arr(s.MarkerDate), arr(s.MarkerColor), arr(s.MarkerOn), arr(s.MarkerShift);
    for (long c = 1; c <= 32; ++c)
        text(s.Place(c)), text(s.Direct(c)), text(s.SensorName(c));
    for (long j = 0; j <= 27; ++j)
        text(s.Remark(j));
    for (long i = 1; i <= 100; ++i)
        text(s.MarkerRemark(i));
    // Only the first 32 x 256 codes, two bytes each, are taken. A test that writes further into
    // the matrix has to compare the matrix itself as well.
    b.append(reinterpret_cast<const char *>(s.SignalData.data()), 32 * 256 * 2);
    return b;
}

} // namespace dftest
