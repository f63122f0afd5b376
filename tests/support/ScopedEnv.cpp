/*
 * Sets or unsets an environment variable, then restores it in the destructor, including whether it
 * existed at all.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace vyk::test {

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied now, because setenv or unsetenv may invalidate the pointer that getenv returns.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_old) {
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace vyk::test
