// The devices of tests/onvif/fixtures for the media client's tests: a
// style's directory of replies (Operation.xml, or Operation@TOKEN.xml for
// the requests naming TOKEN) over the replies of its version's device, and
// a snapshot written out as text, one line a thing, to compare whole.
#ifndef TESTS_ONVIF_MEDIAFIXTURES_H
#define TESTS_ONVIF_MEDIAFIXTURES_H

#include <string>
#include <vector>

#include "MediaModel.h"
#include "ScriptedSoapChannel.h"

namespace onvif_test {

std::string ReadFixture(const std::string& path);  // relative to the fixtures' directory

// Loads the directories in order, a later one's replies replacing an
// earlier one's.
void LoadDevice(CScriptedSoapChannel& channel, const std::vector<std::string>& directories);

std::string Describe(const onvif::MediaSnapshot& media);
std::string Describe(const onvif::VideoEncoderConfig& config);

}  // namespace onvif_test

#endif
