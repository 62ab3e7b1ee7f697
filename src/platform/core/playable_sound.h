#pragma once
// What a sound player on an object offers to modules that do not depend on the audio module: the bus's
// engine hum is started, stopped and pitched by the vehicle, which finds it among its object's
// components by this interface. The audio module's AudioSource implements it.
#include <string>

namespace engine {

class PlayableSound {
public:
    virtual const std::string& soundClip() const = 0;
    // Active and enabled: a sound that is not cannot start.
    virtual bool canPlay() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setPitch(float factor) = 0;

protected:
    ~PlayableSound() = default;
};

}  // namespace engine
