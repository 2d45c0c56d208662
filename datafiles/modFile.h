// The data-file module: opening the program's own data files (any format version) into the
// measurement state, and writing the state as a version-12 file or header.
//
// Every procedure works on the shared state `modValue` and its PathFileData (WriteDataFileHeader
// takes its file name). Failures are shown in message boxes inside; the procedures also return
// whether they succeeded, so that a caller does not go on with a refused file or a failed save.
#pragma once

#include "datafiles/header.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace modFile {

// The version-12 record filled by FillDataFileHeader and written by WriteDataFileHeader. It lives
// for the whole run: entries a fill does not touch (channels 17..32 of a 16-input state, markers
// above MarkerN) keep what they held.
extern vnx::HeaderRecord DataFileHeader;
// The start of the last file opened (its first 5238 bytes), decoded as a version-0 header.
extern vnx::HeaderRecord DataFileProbe;
// Header size of the file read or written last: where its samples begin (14173 after a write).
extern int32_t DataFileOffset;

// Reads PathFileData into the state: a cyclic record whole, a continuous record sized into pages
// with its first page read through ReadSolidFirstPage. A refused file (not a data file, unknown
// version, short, or with values out of range) gets its message and leaves the state as it was;
// the result tells the caller which happened. With ReportRunning set no notice is shown and the
// wait window is left alone.
bool OpenDataFile();

// Gives the fields that an older or foreign file may lack their default values in the state.
void SetHeaderDefaults();

// Sizes the pages of the continuous record PathFileData from its length: SolidDataOffset (from
// DataFileOffset), SolidSamples, SignalDataN, BlockCount, BlockNumber. Uses ChannelOnCount.
void SizeSolidBlocks();

// Fills DataFileHeader from the state; the state's three version numbers become the program's.
void FillDataFileHeader();

// Writes DataFileHeader at the start of FileName, creating the file when needed and leaving every
// byte behind the header as it was (the header of a continuous record is rewritten in place).
bool WriteDataFileHeader(const QString &FileName);

// Writes the state to PathFileData as a version-12 cyclic record: the file is assembled in memory
// and replaces the old one only once it is written whole, so a failed save leaves the old file.
bool SaveDataFile();

// Reads page 1 of the continuous record just opened into SignalData (the library's ReadSolidBlock
// with SignalDataN, ChannelOnCount, SolidDataOffset, BlockNumber, PathFileData, ChannelDifferential,
// ChannelOn, SignalData and BlockScale); returns the library's status. Until the page reader is
// installed (setServices) it reads nothing and returns 0.
int32_t ReadSolidFirstPage();

// What this module needs of the rest of the program, installed by the modules that own it.
struct Services {
    std::function<int32_t()> readSolidFirstPage;       // continuous-record page reader
    std::function<void(int32_t)> showLibraryError;     // ShowLibraryError; without it: "Error #" and the code
    std::function<void(int32_t)> accountStepDesc;      // AccountStepDesc(n) of the recompute step
};
// Installs the services; returns the previous ones.
Services setServices(Services services);

} // namespace modFile
