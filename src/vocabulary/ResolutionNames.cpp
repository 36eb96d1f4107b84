#include "vocabulary/ResolutionNames.h"
// clang-format off

const char* const g_szResolutionPAL[2 * kResolutionRowCount] = {
    // Names of rows 0 to 43.
    "D1", "HD1", "BCIF", "CIF", "QCIF", "NHD", "VGA", "QVGA", "SVCD", "QQVGA", "SVGA", "SVGA1", "WVGA", "FWVGA",
    "DVGA", "XVGA", "WXGA", "WXGA2", "WXGA3", "WXGA4", "SXGA", "SXGA+", "WSXGA", "UXGA", "WUXGA", "ND1", "720P",
    "1080P", "1080N", "QFHD", "1_3M", "2_5M", "5M", "3M", "5_0M", "1_2M", "1408x1024", "3296x2472", "5_1M", "960H",
    "DV720P", "2560x1600", "2336x1752", "HVGAW",
    // Size texts of rows 0 to 43.
    "704x576", "352x576", "704x288", "352x288", "176x144", "640x360", "640x480", "320x240", "480x480", "160x128",
    "800x592", "800x600", "800x480", "854x480", "960x640", "1024x768", "1280x800", "1280x768", "1280x854",
    "1366x768", "1280x1024", "1400x1050", "1600x1024", "1600x1200", "1920x1200", "240x192", "1280x720",
    "1920x1080", "960x1080", "3840x2160", "1280x960", "1872x1408", "3744x1408", "2048x1536", "2432x2048",
    "1216x1024", "1408x1024", "3296x2472", "2560x1920", "960x576", "960x720", "2560x1600", "2336x1752", "640x360",
};

const char* const g_szResolutionNTSC[2 * kResolutionRowCount] = {
    // Names of rows 0 to 43.
    "D1", "HD1", "BCIF", "CIF", "QCIF", "NHD", "VGA", "QVGA", "SVCD", "QQVGA", "SVGA", "SVGA1", "WVGA", "FWVGA",
    "DVGA", "XVGA", "WXGA", "WXGA2", "WXGA3", "WXGA4", "SXGA", "SXGA+", "WSXGA", "UXGA", "WUXGA", "ND1", "720P",
    "1080P", "1080N", "QFHD", "1_3M", "2_5M", "5M", "3M", "5_0M", "1_2M", "1408x1024", "3296x2472", "5_1M", "960H",
    "DV720P", "2560x1600", "2336x1752", "HVGAW",
    // Size texts of rows 0 to 43.
    "704x480", "352x480", "704x240", "352x240", "176x120", "640x360", "640x480", "320x240", "480x480", "160x128",
    "800x592", "800x600", "800x480", "854x480", "960x640", "1024x768", "1280x800", "1280x768", "1280x854",
    "1366x768", "1280x1024", "1400x1050", "1600x1024", "1600x1200", "1920x1200", "240x192", "1280x720",
    "1920x1080", "960x1080", "3840x2160", "1280x960", "1872x1408", "3744x1408", "2048x1536", "2432x2048",
    "1216x1024", "1408x1024", "3296x2472", "2560x1920", "960x480", "960x720", "2560x1600", "2336x1752", "640x360",
};

namespace {

// Reads the decimal number at `p` and moves `p` past it. The table's size
// texts are well-formed, so no sign, blank or overflow can occur.
int ReadNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    return value;
}

void RowSize(const char* const* table, int nRow, int& nWidth, int& nHeight) {
    const char* p = table[kResolutionRowCount + nRow];
    nWidth = ReadNumber(p);
    ++p;  // the "x"
    nHeight = ReadNumber(p);
}

}  // namespace

const char* const* ResolutionTable(int nVideoStandard) {
    return nVideoStandard == 0 ? g_szResolutionPAL : g_szResolutionNTSC;
}

int ResolutionIndexFromSize(int nWidth, int nHeight, int nVideoStandard) {
    const char* const* table = ResolutionTable(nVideoStandard);
    for (int row = 0; row < kResolutionSizedRowCount; ++row) {
        int w = 0;
        int h = 0;
        RowSize(table, row, w, h);
        if (w == nWidth && h == nHeight) return row;
    }
    return -1;
}

void ResolutionSizeFromIndex(int nIndex, int& nWidth, int& nHeight, int nVideoStandard) {
    if (nIndex < 0 || nIndex >= kResolutionSizedRowCount) return;
    RowSize(ResolutionTable(nVideoStandard), nIndex, nWidth, nHeight);
}
// clang-format on
