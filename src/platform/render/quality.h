#pragma once
// The graphics quality level, 0 (Very Low) to 5 (Ultra), shared by the whole process. The renderer
// listens and chooses what each level costs.
#include <functional>

namespace engine {

// What the world pass draws at one quality level; each level from 2 up adds to the one below: 2 the
// ground's hard shadows, 3 soft shadows on everything, 4 smoothed edges. 5 is 3 with lens dirt (on a
// camera that carries it): the smoothing's copy of the picture would halve its frame rate in software. Sky, sun and distance fog are drawn at every level:
// the sky only fills what no object covers and the fog is one multiply-add per pixel, and the fog is
// what lets the far clip come in. Shadows come from a shadow map from level 2 up.
struct QualityFeatures {
    bool shadows = false;
    int shadowMapSize = 0;  // texels along each side of the square depth map
    // Depth comparisons per shaded pixel: 1 is a hard edge, 4 a 2x2 filtered one (the linear depth
    // compare, in one lookup). More lookups per pixel cost the top level a third of its frame rate in
    // software.
    int shadowSamples = 0;
    // Whether objects receive shadows too; without, only the ground does (what a driver reads: the
    // shadows of the bus and the buildings on the street).
    bool shadowsOnObjects = false;
    bool sunGlow = false;  // the soft halo round the sun's disc
    // Edge smoothing: the world drawn offscreen and smoothed on its way to the screen, a whole extra
    // pass over the picture.
    bool smoothEdges = false;
};

class QualitySettings {
public:
    static constexpr int kDefaultLevel = 2;

    static int level();
    // Clamped to 0..count()-1. Listeners hear of every change of level (not of a repeat). The renderer
    // applies a change in full either way; the flag is taken because callers pass it.
    static void setLevel(int level, bool applyExpensiveChanges = true);
    static int count() { return 6; }
    // "Very Low" ... "Ultra"; "" outside 0..count()-1.
    static const char* name(int level);
    // The table of what each level draws; a level outside 0..count()-1 is clamped first.
    static QualityFeatures features(int level);

    // Returns an id for removeListener.
    static int addListener(std::function<void(int)> fn);
    static void removeListener(int id);
};

}  // namespace engine
