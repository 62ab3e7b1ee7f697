#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "heap_holes.h"
#include "platform/core/memory.h"

namespace {

// Formats through the C++ library's own code and its locale data, the code and the data the release
// must leave working.
std::string formatted(double v) {
    std::ostringstream out;
    out.precision(3);
    out << std::fixed << v << " m";
    return out.str();
}

}  // namespace

TEST(LibraryCode, ReleasedCodeLeavesTheProcessAndRunsAgainWhenCalled) {
    const long before = residentCodeKb("libstdc++");
    if (before <= 0) GTEST_SKIP() << "the C++ library is not a shared library here, or its pages cannot be read";
    ASSERT_EQ(formatted(2.5), "2.500 m");

    const size_t released = engine::releaseLibraryCode("libstdc++");
    const long after = residentCodeKb("libstdc++");
    EXPECT_GE(released, size_t(before) * 1024 / 2) << "of " << before << " kB resident";
    // Reading the count back runs a little of the library again; most of it stays out.
    EXPECT_LT(after, before / 2) << before << " kB before, " << after << " kB after";
    EXPECT_EQ(formatted(2.5), "2.500 m");
    EXPECT_EQ(formatted(-0.125), "-0.125 m");
}

TEST(LibraryCode, ANameNoLoadedLibraryHasReleasesNothing) {
    EXPECT_EQ(engine::releaseLibraryCode("libno-such-library"), 0u);
    EXPECT_EQ(engine::releaseLibraryCode(""), 0u);
}
