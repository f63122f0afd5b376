#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyk {

// Assembles shader text (versions 1 to 3) with the Direct3D 9 extension library's assembler,
// loaded on first use. Both Direct3D drivers use it: there is no Direct3D 8 assembler library
// here, and the version-1 bytecode it makes is what Direct3D 8 takes. False with the
// assembler's message in errors, or false with errors empty when the library is missing (then
// logged once).
bool assembleShaderProgram(const char* text, std::vector<uint32_t>* code, std::string* errors);

}  // namespace vyk
