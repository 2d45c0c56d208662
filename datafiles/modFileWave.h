// WAVE files: opening one as a measurement, the export of the channels that are on, and the sound
// file of the current channel for the player.
#pragma once

#include <QString>
#include <cstdint>

namespace modFileWave {

// Reads PathFileData (8- or 16-bit PCM) into the measurement state. A file that fails a check gets
// its message ("Ошибка") and leaves the state as it was; too long a file is cut to 1,048,576 samples
// per channel with the warning "Файл слишком большой!". The result tells whether it was read.
bool ReadWaveFile();

// Writes every channel that is on (1..16 with differential inputs, else 1..32) as a 16-bit PCM
// file at `target`, replacing it only once it is written whole. A failure is reported ("Экспорт").
bool ExportWaveFile(const QString &target);

// Writes the current channel at `Rate` Hz, scaled to nearly the full 16-bit range, as a mono
// 16-bit PCM file at `Path`. No message; the result tells whether the file was written.
bool WriteChannelWaveFile(const QString &Path, int32_t Rate);

} // namespace modFileWave
