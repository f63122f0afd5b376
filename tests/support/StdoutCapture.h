#pragma once

#include <string>

namespace vyk::test {

// Captures what the logger copies to standard output between construction and take(). A capture
// never taken is released on destruction, so a failed assertion does not leave it open.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns the text; call it at most once.
    std::string take();

private:
    bool m_taken = false;
};

}  // namespace vyk::test
