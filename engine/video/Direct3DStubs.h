#pragma once

namespace vyk {

class IFileSystem;
class IVideoDriver;
struct DeviceCreationParameters;

// The Direct3D drivers' creators. There is no Direct3D here: each logs why it failed and returns
// null, so the device goes on to the next driver type. A driver they return would carry one
// reference for the caller.
IVideoDriver* createDirect3D9Driver(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem);
IVideoDriver* createDirect3D8Driver(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem);

}  // namespace vyk
