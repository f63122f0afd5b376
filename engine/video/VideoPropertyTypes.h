#pragma once

namespace vyk {

class CPropertyDataFactory;

// Adds the property value types that refer to video content, "font" and "atlasTexture", to
// factory (the engine services' factory when null). The engine's content layer cannot create
// them itself, so the device calls this once at start-up, before any collection is read.
// Calling it again changes nothing.
void registerVideoPropertyTypes(CPropertyDataFactory* factory = nullptr);

}  // namespace vyk
