/*
 * Runs the registered GoogleTest tests; the exit code is nonzero on failure.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Must come before the run to affect the tests' logging.
    engine::log::setStderr(false);
    return RUN_ALL_TESTS();
}
