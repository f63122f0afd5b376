#include "engine/io/AssetPassword.h"

#include <string.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"

namespace vyk {

namespace {

// Longer lines are not passwords; reading stops there.
constexpr size_t kMaxPasswordFileLine = 4096;

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Reads the first line of the file without its line end. False when the file cannot be opened
// or read, or the line is empty.
bool readFirstLine(const char* path, string& line) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[kMaxPasswordFileLine + 1];
    size_t length = std::fread(buffer, 1, kMaxPasswordFileLine, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    buffer[length] = '\0';
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\n' || buffer[i] == '\0') {
            length = i;
            break;
        }
    }
    if (length > 0 && buffer[length - 1] == '\r') --length;
    line.assign(buffer, static_cast<int32_t>(length));
    // The stack copy is not left behind (explicit_bzero is never optimised away).
    explicit_bzero(buffer, sizeof(buffer));
    return length > 0;
}

}  // namespace

const string& getDefaultAssetArchivePassword() {
    static const string kDefault("Velmora/VCA key: amber-lanterns~drift#over 7 quiet MossFens!");
    return kDefault;
}

string resolveAssetArchivePassword(bool* ok) {
    if (ok != nullptr) *ok = true;
    if (const char* value = nonEmptyEnv(kAssetPasswordEnv)) return string(value);

    if (const char* path = nonEmptyEnv(kAssetPasswordFileEnv)) {
        string password;
        if (readFirstLine(path, password)) return password;
        stringw message("Could not read the asset archive password from the file named by ");
        message.append(stringw(kAssetPasswordFileEnv));
        message.append(stringw(": "));
        message.append(fromUtf8(path, static_cast<uint32_t>(std::strlen(path))));
        getLogger()->write(message, kLogError);
        if (ok != nullptr) *ok = false;
    }
    return getDefaultAssetArchivePassword();
}

}  // namespace vyk
