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

    // Fills `item` with the item named `strItemName` ("Resolution",
    // "Sub1BitRate", ...). nMainFormat and nExtraFormat select the format
    // entry of the main and extra stream; the encode-mode texts and
    // nVideoStandard (0 PAL, otherwise NTSC) are used by the resolution items.
    // Returns false only when the object has no worker; an unknown name
    // leaves `item` as it was. The outcome of a read shows in `item` itself.
    bool QueryConfig(int nChannel, int nMainFormat, std::string strMainEncodeMode, int nVideoStandard,
                     int nReserved1, int nExtraFormat, std::string strExtraEncodeMode, int nReserved2,
                     const std::string& strItemName, Json::Value& item);

    // Applies the item object to the channel's cached configuration (the
    // channel must have been queried before). nAllFormats == 1 with
    // nMainFormat == 0 makes "EncodeMode" and "Resolution" change the first
    // three main-stream entries. Nothing is sent until a commit. Returns
    // false only when the object has no worker; `item` is a copy and the
    // caller's object never changes.
    bool SetConfig(int nChannel, int nMainFormat, int nVideoStandard, int nExtraFormat, int nAllFormats,
                   const std::string& strItemName, Json::Value item);

    // Sends every cached channel to the device in ascending channel order.
    // True only when every channel was accepted; a refused channel prints the
    // SDK error code to standard output and the next channels are still sent.
    bool CommitConfig();

    // The same commit over another login handle; the stored handle stays.
    bool CommitConfigByLoginID(long lLoginID);

private:
    // Mutable because assignment from a const source takes its worker.
    mutable CEncodeConfigConvert* m_pWorker;
};

#endif
