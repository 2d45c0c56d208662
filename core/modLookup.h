// The fixed tables of the measurement state: scale steps, type, range, place, direction, station
// and regime names, the named palette, default type and channel colours, built-in backgrounds.
#pragma once

// Builds every table once at start-up (before the settings load, which takes its default colours
// from here); also sets BlockScale = 1 and DataSaved = True.
void InitLookupTables();
