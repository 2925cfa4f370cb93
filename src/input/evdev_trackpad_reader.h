#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/trackpad_contact_reader.h"

namespace perchlight {

// The touchpad reader over libevdev: opens every multitouch touchpad among
// the event devices read-only (never grabbed, so the desktop keeps its own
// pointer and gestures), stamps events on the monotonic clock and turns them
// into contact frames. Reading happens on the main thread's event loop; a
// touchpad yields a few hundred small frames a second at most.
class EvdevTrackpadReader final : public TrackpadContactReader {
public:
    explicit EvdevTrackpadReader(std::string deviceFolder = "/dev/input");
    ~EvdevTrackpadReader() override;
    EvdevTrackpadReader(const EvdevTrackpadReader&) = delete;
    EvdevTrackpadReader& operator=(const EvdevTrackpadReader&) = delete;

    bool start(FrameHandler handler) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    std::optional<TrackpadReaderFailure> lastFailure() const override { return lastFailure_; }

    std::size_t deviceCount() const { return devices_.size(); }

private:
    struct Device;

    void read(Device& device);
    void retire(std::vector<std::unique_ptr<Device>>& devices);

    std::string deviceFolder_;
    FrameHandler handler_;
    bool running_ = false;
    std::optional<TrackpadReaderFailure> lastFailure_;
    // Tried again each time the pointer enters the corner: the refusal is a
    // warning once, then a debug line.
    bool warnedAccessDenied_ = false;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Device>> retired_;  // stopped while delivering
    int delivering_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace perchlight
