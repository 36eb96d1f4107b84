// ONVIF's Quality, a number within the device's QualityRange, as the
// library's image quality levels 1 to QualityRange (6, as the library's own
// devices count them; fewer where the device's range is narrower than 5).
// A level set reads back as the same level.
#ifndef ONVIF_TRANSLATIONQUALITY_H
#define ONVIF_TRANSLATIONQUALITY_H

#include "MediaModel.h"

namespace onvif {

int QualityLevels(const FloatRange& range);
int QualityLevel(double quality, const FloatRange& range);
double QualityOfLevel(int level, const FloatRange& range);

}  // namespace onvif

#endif
