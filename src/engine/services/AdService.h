// The advertising service a world reaches through its services: rewarded videos on a phone, a simulated
// network on the desktop and headless builds, scriptable fakes in tests.
#pragma once

namespace mp {

class AdService {
public:
    virtual ~AdService() = default;
};

} // namespace mp
