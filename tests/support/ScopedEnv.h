#pragma once

#include <optional>
#include <string>

namespace vyk::test {

// Sets (or, with a null value, clears) an environment variable for one scope and puts the old
// state back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace vyk::test
