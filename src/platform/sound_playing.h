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
};

}  // namespace perchlight
