// The bridge to the phone's own side (the Android activity); absent on the desktop and headless builds.
#pragma once

namespace mp {

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;
};

} // namespace mp
