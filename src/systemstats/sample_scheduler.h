#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace perchlight {

// The monitor's one pending wake-up: the 0.2-second baseline pause or the
// interval between samples. Tests drive a fake instead of waiting.
class SampleScheduler {
public:
    virtual ~SampleScheduler() = default;
    // Replaces any pending wake-up.
    virtual void schedule(double seconds, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// Fires on the main thread with a precise (not coalesced) single-shot timer.
class QtSampleScheduler final : public SampleScheduler {
public:
    QtSampleScheduler();
    void schedule(double seconds, std::function<void()> fire) override;
    void cancel() override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace perchlight
