#pragma once

namespace vyk {

class IFileSystem;
class IVideoDriver;
struct DeviceCreationParameters;

// The Direct3D drivers' creators. On Linux there is no Direct3D: each logs why it failed and
// returns null, so the device goes on to the next driver type. In the Windows test build the
// drivers define them (engine/video/d3d9, engine/video/d3d8); a driver they return carries one
// reference for the caller, and null follows a logged failure.
#ifdef _WIN32
inline constexpr bool kDirect3DDriversBuilt = true;
#else
inline constexpr bool kDirect3DDriversBuilt = false;
#endif

IVideoDriver* createDirect3D9Driver(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem);
IVideoDriver* createDirect3D8Driver(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem);

}  // namespace vyk
