#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"

namespace vyk {

// Content "isnd": a sound the audio driver made from a file. The audio subsystem derives its
// playable sounds from this; the engine below it only holds sounds and reads their NameKey.
class ISound : public ContentObject {
public:
    ~ISound() override = default;

    uint32_t getContentType() const override { return kContentTypeSound; }

protected:
    ISound(uint32_t contentFlags, const NameKey& key) : ContentObject(contentFlags, key) {}
};

}  // namespace vyk
