/*
 * Gives callers one object per login through which they query, set and commit configuration items.
 * Queries and settings are packed into a call record and dispatched by item name, while commits go
 * straight to the worker. Each of these calls returns false once the object has no worker.
 */
#include "ConfigDevice.h"

#include "worker/EncodeConfigConvert.h"
#include "device/ItemDispatch.h"

CKXConfigDevice::CKXConfigDevice(long lLoginID) : m_pWorker(new CEncodeConfigConvert(lLoginID)) {}

CKXConfigDevice::~CKXConfigDevice() { delete m_pWorker; }

// Assignment moves the worker even though the source is const; afterwards the source's calls all
// return false. Without the self-check, the object would delete its own worker.
CKXConfigDevice& CKXConfigDevice::operator=(const CKXConfigDevice& other) {
    if (this == &other) return *this;
    // An object owns its worker alone: assignment hands it over.
    delete m_pWorker;
    m_pWorker = other.m_pWorker;
    other.m_pWorker = nullptr;
    return *this;
}

bool CKXConfigDevice::QueryConfig(int nChannel, int nMainFormat, std::string strMainEncodeMode, int nVideoStandard,
                                  int /*nReserved1*/, int nExtraFormat, std::string strExtraEncodeMode,
                                  int /*nReserved2*/, const std::string& strItemName, Json::Value& item) {
    if (m_pWorker == nullptr) return false;
    const configdevice::QueryCall args{nChannel,           nMainFormat, strMainEncodeMode, nVideoStandard, nExtraFormat,
                                       strExtraEncodeMode, item};
    // The reader's own outcome shows in the item object only.
    configdevice::DispatchQuery(*m_pWorker, strItemName, args);
    // True says only that a worker was present; an unknown item name gives true as well.
    return true;
}

bool CKXConfigDevice::SetConfig(int nChannel, int nMainFormat, int nVideoStandard, int nExtraFormat, int nAllFormats,
                                const std::string& strItemName, Json::Value item) {
    if (m_pWorker == nullptr) return false;
    const configdevice::SetCall args{nChannel, nMainFormat, nVideoStandard, nExtraFormat, nAllFormats, item};
    configdevice::DispatchSet(*m_pWorker, strItemName, args);
    return true;
}

bool CKXConfigDevice::CommitConfig() { return m_pWorker != nullptr && m_pWorker->Commit(); }

bool CKXConfigDevice::CommitConfigByLoginID(long lLoginID) {
    return m_pWorker != nullptr && m_pWorker->CommitByLoginID(lLoginID);
}
