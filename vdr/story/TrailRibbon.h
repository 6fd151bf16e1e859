// A fading wheel-track ribbon: a strip of points left behind a moving wheel, faded and dropped from its front.
#pragma once

namespace vdr {

class TrailRibbon {
public:
    TrailRibbon() = default;
    ~TrailRibbon() = default;
    TrailRibbon(const TrailRibbon&) = delete;
    TrailRibbon& operator=(const TrailRibbon&) = delete;
};

} // namespace vdr
