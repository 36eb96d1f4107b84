#include "worker/EncodeConfigConvert.h"

#include <cstring>
#include <string>

#include "worker/JsonText.h"

CEncodeConfigConvert::CEncodeConfigConvert(long lLoginID) : m_lLoginID(lLoginID) {}

CEncodeConfigConvert::Buffer CEncodeConfigConvert::NewConfigBuffer() { return Buffer(new char[kConfigBufferSize]()); }

bool CEncodeConfigConvert::ParseConfigText(const char* pText, Json::Value& doc) {
    return configdevice::ParseBufferText(pText, kConfigBufferSize, doc, true);
}

const char* CEncodeConfigConvert::LookUpOrFetch(int nChannel) {
    auto it = m_cache.find(nChannel);
    if (it != m_cache.end()) return it->second.get();
    Buffer buffer = NewConfigBuffer();
    if (!FetchConfig(nChannel, buffer.get())) return nullptr;
    return m_cache.emplace(nChannel, std::move(buffer)).first->second.get();
}

const char* CEncodeConfigConvert::Refresh(int nChannel) {
    Buffer buffer = NewConfigBuffer();
    if (!FetchConfig(nChannel, buffer.get())) return nullptr;
    Buffer& entry = m_cache[nChannel];
    entry = std::move(buffer);
    return entry.get();
}

char* CEncodeConfigConvert::LookUp(int nChannel) {
    auto it = m_cache.find(nChannel);
    return it == m_cache.end() ? nullptr : it->second.get();
}

bool CEncodeConfigConvert::StoreBack(int nChannel, const Json::Value& doc) {
    char* pBuffer = LookUp(nChannel);
    if (pBuffer == nullptr) return false;
    const std::string text = configdevice::CompactText(doc);
    // The text must keep its terminating zero byte inside the buffer.
    if (text.size() >= kConfigBufferSize) return false;
    std::memset(pBuffer, 0, kConfigBufferSize);
    std::memcpy(pBuffer, text.data(), text.size());
    return true;
}
