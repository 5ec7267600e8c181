// A fixture that starts every test with no blocks, no planned faults and the
// default stale fill, and fails a test that misused a global memory handle.
#ifndef VORLENT_TESTS_HOSTED_FIXTURE_H
#define VORLENT_TESTS_HOSTED_FIXTURE_H

#include <gtest/gtest.h>

#include "faults.h"
#include "global_memory.h"

class HostedMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        hosted::reset_faults();
        hosted::reset_global_memory();
    }
    void TearDown() override {
        EXPECT_EQ(0u, hosted::memory_misuses()) << "a handle that is no block was used";
        hosted::reset_faults();
        hosted::reset_global_memory();
    }
};

#endif
