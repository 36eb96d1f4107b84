// A run's memory does not grow with the number of its commands: the heap
// in use, sampled while a run prints, is about the same for a script of
// 200,000 commands as for one of 1,000. (A run that kept every command
// held some 60 bytes of heap more for each.)
#include <cstddef>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "commands/CommandFeed.h"
#include "KxconfigRun.h"
#include "cli/Runner.h"
#include "device/SimulatedConnection.h"
#include "output/TextPrinter.h"

namespace {

using namespace kxconfig;

std::size_t HeapInUse() {
#ifdef __GLIBC__
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// Output that is thrown away, with the most heap in use seen at every
// 1,000th line.
class SamplingSink : public std::streambuf {
public:
    void Sample() {
        const std::size_t now = HeapInUse();
        if (now > m_peak) m_peak = now;
    }
    std::size_t Peak() const { return m_peak; }
    std::size_t Lines() const { return m_lines; }

protected:
    int overflow(int c) override {
        if (c == '\n' && ++m_lines % 1000 == 0) Sample();
        return c;
    }

private:
    std::size_t m_peak = 0;
    std::size_t m_lines = 0;
};

// The growth of the heap in use over a run of `lines` commands from a
// script file: mostly diffs, which print one line each, and a get of
// BitRate every 1,000th.
std::size_t HeapGrowth(int lines) {
    kxtest::TempDir dir;
    const std::string path = dir.Path("long.kx");
    {
        std::ofstream script(path);
        for (int line = 1; line <= lines; ++line) script << (line % 1000 == 0 ? "get BitRate\n" : "diff\n");
    }
    const std::size_t start = HeapInUse();
    SamplingSink sink;
    {
        RunOptions options;
        SimulatedConnection connection(options);
        std::ostream out(&sink);
        std::ostringstream err;
        TextPrinter printer(out, err);
        std::istringstream input;
        const CommandFeed feed({"run", path}, input);
        sink.Sample();  // the whole script read and checked
        Runner runner(options, connection, printer);
        runner.Run(feed);
        sink.Sample();
    }
    EXPECT_GE(sink.Lines(), static_cast<std::size_t>(lines));
    return sink.Peak() > start ? sink.Peak() - start : 0;
}

TEST(RunMemory, LongScriptNeedsNoMoreHeapThanAShortOne) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the heap in use is read from glibc";
#endif
    const std::size_t small = HeapGrowth(1000);
    const std::size_t large = HeapGrowth(200000);
    EXPECT_LT(large, small + 2 * 1024 * 1024) << "1,000 commands: " << small << " bytes, 200,000: " << large;
}

}  // namespace
