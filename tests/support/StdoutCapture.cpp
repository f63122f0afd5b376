/*
 * Wraps gtest's internal stdout capture; the destructor ends any capture that take() did not.
 */
#include "tests/support/StdoutCapture.h"

#include <gtest/gtest.h>

namespace vyk::test {

StdoutCapture::StdoutCapture() {
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture() {
    if (!m_taken) testing::internal::GetCapturedStdout();
}

std::string StdoutCapture::take() {
    m_taken = true;
    return testing::internal::GetCapturedStdout();
}

}  // namespace vyk::test
