// Opening the data files of the ЗИНТАР-16 system (znt).
#pragma once

namespace modFileZNT {

// Reads PathFileData into the measurement state and cuts the record to whole revolutions. A file
// that cannot be read or fails a check gets its message ("Ошибка") and leaves the state as it was;
// the result tells the caller which happened.
bool ReadZntFile();

} // namespace modFileZNT
