#pragma once

#include <string>

namespace perchlight {

// Short event sounds named after the freedesktop sound naming scheme
// ("complete", "message", "bell" …). Fire and forget: a missing player or
// sound stays silent.
class SoundPlaying {
public:
    virtual ~SoundPlaying() = default;
    virtual void play(const std::string& soundName) = 0;
    // Whether a sound of that name can be heard at all (a player and the
    // sound are installed), so that a switch can say when it does nothing.
    virtual bool canPlay(const std::string& soundName) const {
        (void)soundName;
        return true;
    }
};

}  // namespace perchlight
