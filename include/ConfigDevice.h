// ConfigDevice: read, edit and commit the video and audio encode settings of a
// network video device, one named item at a time.
//
// A CKXConfigDevice stands for one login to one device. Items are exchanged as
// small JSON objects ("item objects"); edits are kept in a per-channel cache
// until CommitConfig sends them to the device.
#ifndef CONFIGDEVICE_CONFIGDEVICE_H
#define CONFIGDEVICE_CONFIGDEVICE_H

#include <string>

#include <json/json.h>

#if defined(_WIN32)
#if defined(CONFIGDEVICE_BUILDING)
#define CONFIGDEVICE_EXPORT __declspec(dllexport)
#else
#define CONFIGDEVICE_EXPORT __declspec(dllimport)
#endif
#else
#define CONFIGDEVICE_EXPORT __attribute__((visibility("default")))
#endif

class CEncodeConfigConvert;

class CONFIGDEVICE_EXPORT CKXConfigDevice {
public:
    // Works over a login handle obtained from the device network SDK. The
    // handle stays the caller's: it must stay valid while the object is used,
    // and logging out is the caller's job. Nothing is sent to the device here.
    explicit CKXConfigDevice(long lLoginID);

    // Releases the channel cache. Edits that were not committed are lost;
    // nothing is sent to the device.
    ~CKXConfigDevice();

    CKXConfigDevice(const CKXConfigDevice&) = delete;

    // Hands the source's worker (and its cache) over to this object. The
    // source is left without a worker: all its calls return false. The worker
    // this object held before is released. Self-assignment changes nothing.
    CKXConfigDevice& operator=(const CKXConfigDevice& other);

    // Reads one item of a channel into `item`, which is cleared first (only
    // "Sub1Ability" keeps what was there). The first query of a channel
    // fetches its configuration into the cache; later ones answer from the
    // cache, except "EncodeMode" and the AudioEncode items, which fetch
    // again and drop the channel's uncommitted edits.
    //   nChannel            device channel
    //   nMainFormat         main-stream format entry, for the main-stream items
    //   strMainEncodeMode   main-stream encode mode ("H.264H"), for "Resolution"
    //   nVideoStandard      0 PAL, otherwise NTSC sizes, for both resolution items
    //   nReserved1/2        not used
    //   nExtraFormat        extra-stream format entry, for the "Sub1" items
    //   strExtraEncodeMode  extra-stream encode mode, for "Sub1Resolution"
    //   strItemName         item name, case-sensitive ("BitRate", "Sub1GOP", ...)
    // ConfigDeviceItems.h lists every item with the members of its object
    // and the arguments it uses; docs/items.md shows every item with the
    // object it returns. Returns
    // false only when the object has no worker; an unknown name leaves `item`
    // as it was, and a failed read shows as an empty or partial `item`.
    bool QueryConfig(int nChannel, int nMainFormat, std::string strMainEncodeMode, int nVideoStandard, int nReserved1,
                     int nExtraFormat, std::string strExtraEncodeMode, int nReserved2, const std::string& strItemName,
                     Json::Value& item);

    // Writes one item into the channel's cached configuration; nothing is
    // sent until a commit, and a channel that was never queried is not
    // changed. `item` has the shape the query returns (only its value
    // members are read, see docs/items.md) and is a copy: the caller's
    // object never changes.
    //   nChannel        device channel
    //   nMainFormat     main-stream format entry, for the main-stream items
    //   nVideoStandard  0 PAL, otherwise NTSC sizes, for both resolution items
    //   nExtraFormat    extra-stream format entry, for the "Sub1" items and "AudioSF"
    //   nAllFormats     1 with nMainFormat 0: "EncodeMode" and "Resolution"
    //                   change the first three main-stream entries
    //   strItemName     item name, case-sensitive
    // Returns false only when the object has no worker; an unknown name
    // changes nothing.
    bool SetConfig(int nChannel, int nMainFormat, int nVideoStandard, int nExtraFormat, int nAllFormats,
                   const std::string& strItemName, Json::Value item);

    // Sends every cached channel to the device ("configManager.setConfig"),
    // in ascending channel order; the cache keeps the sent texts. Returns true
    // when every channel was accepted (also when nothing is cached), false
    // when the object has no worker or a channel was refused; a refused
    // channel prints the SDK error code to standard output and the next
    // channels are still sent.
    bool CommitConfig();

    // The same commit sent over another login handle (for example a second
    // login to the same device); the handle the object was made with stays
    // in use for everything else. Returns as CommitConfig does.
    bool CommitConfigByLoginID(long lLoginID);

private:
    // Mutable because assignment from a const source takes its worker.
    mutable CEncodeConfigConvert* m_pWorker;
};

#endif
