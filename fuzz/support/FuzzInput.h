// A fuzz input read as choices and data, the way clang's FuzzedDataProvider
// reads it (its header is clang's alone, and the replay programs build with
// any compiler): choice bytes are taken from the end, texts from the front.
// Seeds therefore keep a readable document at their start and the few
// choices that steer the run at their end. A used-up input reads as zeros
// and empty texts, so every byte string is a valid input.
#ifndef FUZZ_SUPPORT_FUZZINPUT_H
#define FUZZ_SUPPORT_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

class CFuzzInput {
public:
    CFuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_front(0), m_back(size) {}

    bool Empty() const { return m_front >= m_back; }

    // The next choice byte, from the end; 0 when the input is used up.
    std::uint8_t Byte() { return Empty() ? 0 : m_data[--m_back]; }

    // Four choice bytes as one number, the first the highest.
    std::uint32_t Word() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word = word << 8 | Byte();
        return word;
    }

    // A choice among `count` (at least 1): 0 .. count-1.
    std::size_t Below(std::size_t count) { return Byte() % count; }

    template <class T, std::size_t N>
    const T& Pick(const T (&choices)[N]) {
        return choices[Below(N)];
    }

    // A short text from the front: its length is a choice byte (0..23).
    std::string Text() {
        std::size_t length = Byte() % 24;
        if (length > m_back - m_front) length = m_back - m_front;
        const std::string text(reinterpret_cast<const char*>(m_data + m_front), length);
        m_front += length;
        return text;
    }

    // Everything not read yet.
    std::string Rest() {
        const std::string rest(reinterpret_cast<const char*>(m_data + m_front), m_back - m_front);
        m_front = m_back;
        return rest;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_front;
    std::size_t m_back;
};

}  // namespace fuzzsupport

#endif
