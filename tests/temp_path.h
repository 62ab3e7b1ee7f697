#pragma once
// A scratch file path of this test process's own. CTest runs tests of one file in parallel processes,
// so a fixed name would let them overwrite each other's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace testing_support {

inline std::string uniqueTempPath(const std::string& stem, const std::string& extension) {
    static std::atomic<int> counter{0};
    return ::testing::TempDir() + stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           extension;
}

}  // namespace testing_support
