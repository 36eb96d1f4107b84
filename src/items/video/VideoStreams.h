// The names under which an encode-mode or resolution item of one stream is
// kept: the format array of the configuration document and the parent
// member of the item object (the catalogue's). Both streams' readers and
// writers share one body and differ only in these names.
#ifndef CONFIGDEVICE_ITEMS_VIDEO_VIDEOSTREAMS_H
#define CONFIGDEVICE_ITEMS_VIDEO_VIDEOSTREAMS_H

namespace configdevice {

struct VideoStream {
    const char* array;   // format array of the stream
    const char* parent;  // parent member of the item object
};

}  // namespace configdevice

#endif
