// The resolution tables that item objects name frame sizes by, and the
// mapping between a size in pixels and a table row.
#ifndef CONFIGDEVICE_VOCABULARY_RESOLUTIONNAMES_H
#define CONFIGDEVICE_VOCABULARY_RESOLUTIONNAMES_H

const int kResolutionRowCount = 44;

// Rows 0 to 43: element i is the name of row i, element 44 + i its size
// text ("704x576"). The two tables differ only in the sizes that follow the
// video standard (rows 0 to 4 and 39).
extern const char* const g_szResolutionPAL[2 * kResolutionRowCount];
extern const char* const g_szResolutionNTSC[2 * kResolutionRowCount];

// Rows 0 to 42 take part in the size look-ups; row 43 ("HVGAW") repeats the
// size of row 5 and never does.
const int kResolutionSizedRowCount = 43;

// The table of a video standard: 0 is PAL, any other value NTSC.
const char* const* ResolutionTable(int nVideoStandard);

// The row (0 to 42) whose size in the selected standard is exactly
// nWidth by nHeight; -1 when there is none.
int ResolutionIndexFromSize(int nWidth, int nHeight, int nVideoStandard);

// Writes the size of a row from 0 to 42 in the selected standard; for any
// other row the outputs keep what the caller put into them.
void ResolutionSizeFromIndex(int nIndex, int& nWidth, int& nHeight, int nVideoStandard);

#endif
