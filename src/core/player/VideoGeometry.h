#pragma once

namespace pellumar {

// The video as the playback side knows it: the engine's video width and height (0 while no
// video is known), its display aspect (not used when 0.01 or below) and the zoom in percent
// (0 fits the video into the window).
struct VideoGeometry {
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    int zoom = 100;
};

}  // namespace pellumar
