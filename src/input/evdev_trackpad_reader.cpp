/*
 * Finds touchpads among a folder's event devices, reads them through libevdev when Qt's event loop
 * signals data, and hands contact frames to the caller's handler. start() opens and checks the
 * devices before it marks the reader as running, and read() then drains each one through its own
 * translator. A handler may call stop() in the middle of a read, so a generation counter ends the
 * loops of an earlier run, and devices retired meanwhile live until the outermost read has
 * finished.
 */
#include "input/evdev_trackpad_reader.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "input/evdev_contact_translator.h"
#include "input/input_log.h"

namespace perchlight {

std::string trackpadReaderFailureText(TrackpadReaderFailure failure) {
    switch (failure) {
    case TrackpadReaderFailure::noTouchpad:
        return "No multitouch touchpad was found. Double taps need a touchpad that reports each finger.";
    case TrackpadReaderFailure::accessDenied:
        return "Perchlight may not read the touchpad. Add your user to the \"input\" group "
               "(sudo usermod -aG input $USER), then log out and back in.";
    }
    return {};
}

namespace {

// Closes the device last, after libevdev has let go of it.
struct FileDescriptor {
    int value = -1;
    ~FileDescriptor() {
        if (value >= 0) ::close(value);
    }
};

// libevdev_free() does not close the descriptor, so the two need separate owners.
struct EvdevHandle {
    libevdev* device = nullptr;
    ~EvdevHandle() {
        if (device) libevdev_free(device);
    }
};

bool isTouchpad(const libevdev* device) {
    if (libevdev_has_property(device, INPUT_PROP_DIRECT)) return false;  // a touch screen
    if (!libevdev_has_event_code(device, EV_ABS, ABS_MT_SLOT) ||
        !libevdev_has_event_code(device, EV_ABS, ABS_MT_TRACKING_ID) ||
        !libevdev_has_event_code(device, EV_ABS, ABS_MT_POSITION_X) ||
        !libevdev_has_event_code(device, EV_ABS, ABS_MT_POSITION_Y))
        return false;
    if (!libevdev_has_property(device, INPUT_PROP_POINTER) && !libevdev_has_event_code(device, EV_KEY, BTN_TOOL_FINGER))
        return false;
    // An empty axis range would place all fingers at 0, so such a device is rejected. describe()
    // also relies on this check when it dereferences the axis info.
    const auto* x = libevdev_get_abs_info(device, ABS_MT_POSITION_X);
    const auto* y = libevdev_get_abs_info(device, ABS_MT_POSITION_Y);
    return x && y && x->maximum > x->minimum && y->maximum > y->minimum && libevdev_get_num_slots(device) > 0;
}

TouchpadDescription describe(const libevdev* device) {
    const auto* x = libevdev_get_abs_info(device, ABS_MT_POSITION_X);
    const auto* y = libevdev_get_abs_info(device, ABS_MT_POSITION_Y);
    return {{x->minimum, x->maximum}, {y->minimum, y->maximum}, libevdev_get_num_slots(device)};
}

// Later events report only changes, so fingers already resting on the pad would be unknown without
// this starting state.
std::vector<TouchpadSlotSnapshot> snapshotSlots(const libevdev* device) {
    std::vector<TouchpadSlotSnapshot> snapshot;
    const int count = libevdev_get_num_slots(device);
    for (int slot = 0; slot < count; ++slot) {
        snapshot.push_back({libevdev_get_slot_value(device, static_cast<unsigned>(slot), ABS_MT_TRACKING_ID),
                            libevdev_get_slot_value(device, static_cast<unsigned>(slot), ABS_MT_POSITION_X),
                            libevdev_get_slot_value(device, static_cast<unsigned>(slot), ABS_MT_POSITION_Y),
                            libevdev_get_slot_value(device, static_cast<unsigned>(slot), ABS_MT_TOOL_TYPE) == 2});
    }
    return snapshot;
}

KernelInputEvent kernelEvent(const input_event& event) {
    return {static_cast<double>(event.input_event_sec) + static_cast<double>(event.input_event_usec) / 1e6, event.type,
            event.code, event.value};
}

std::vector<std::filesystem::path> eventDevices(const std::string& folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // With the error code, a folder that cannot be opened counts as empty and does not throw.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with("event")) paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the order of devices, and the refused device
    // named in the log, repeatable. The sort is by text, so event10 comes before event2.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

// Members are destroyed in reverse order, so the descriptor must stay declared before the libevdev
// handle that uses it.
struct EvdevTrackpadReader::Device {
    FileDescriptor descriptor;
    EvdevHandle evdev;
    std::uint64_t identifier = 0;
    std::optional<EvdevContactTranslator> translator;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Device() {
        if (notifier) {
            // The notifier outlives this object until the event loop deletes it, and its callback
            // holds a raw pointer to the device. Disabling it keeps it from firing after the
            // device is gone.
            notifier->setEnabled(false);
            // It may be in the middle of emitting; let the event loop delete it.
            notifier.release()->deleteLater();
        }
    }
};

EvdevTrackpadReader::EvdevTrackpadReader(std::string deviceFolder) : deviceFolder_(std::move(deviceFolder)) {}

EvdevTrackpadReader::~EvdevTrackpadReader() {
    stop();
    retired_.clear();
}

bool EvdevTrackpadReader::start(FrameHandler handler) {
    // A second start while running keeps the first handler and ignores the new one.
    if (running_) return true;

    bool accessDenied = false;
    std::string deniedDevice;
    int deniedError = 0;
    std::vector<std::unique_ptr<Device>> opened;
    for (const auto& path : eventDevices(deviceFolder_)) {
        // O_NONBLOCK lets read() drain the device until -EAGAIN without stalling the event loop.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            // Saved at once, because later calls may overwrite errno.
            const int openError = errno;
            if (openError == EACCES || openError == EPERM) {
                if (!accessDenied) {
                    deniedDevice = path;
                    deniedError = openError;
                }
                accessDenied = true;
            } else {
                qCDebug(inputLog()) << "cannot open" << QString::fromStdString(path) << ":"
                                    << QString::fromLocal8Bit(std::strerror(openError));
            }
            continue;
        }
        auto device = std::make_unique<Device>();
        device->descriptor.value = descriptor;
        // Leaving the iteration here destroys the Device, which also closes the descriptor.
        if (libevdev_new_from_fd(descriptor, &device->evdev.device) != 0 || !isTouchpad(device->evdev.device)) continue;
        // Frame times must share the clock of the recognisers (uptime).
        if (libevdev_set_clock_id(device->evdev.device, CLOCK_MONOTONIC) != 0) continue;
        struct stat status {};
        // The device number lets the handler tell several touchpads apart; it falls back to 0 if
        // fstat() fails.
        device->identifier = ::fstat(descriptor, &status) == 0 ? static_cast<std::uint64_t>(status.st_rdev) : 0;
        // The current slot is needed too, since the kernel sends ABS_MT_SLOT only when the slot
        // changes.
        device->translator.emplace(describe(device->evdev.device), snapshotSlots(device->evdev.device),
                                   libevdev_get_current_slot(device->evdev.device));
        opened.push_back(std::move(device));
    }

    // One usable touchpad is enough for success; refusals of other devices are then not reported.
    if (opened.empty()) {
        // Every event device is refused alike, so one line names the first.
        if (accessDenied) {
            const QString cause = QString::fromStdString(deniedDevice) + ": " +
                                  QString::fromLocal8Bit(std::strerror(deniedError)) +
                                  " (the user must be in the \"input\" group)";
            if (!warnedAccessDenied_) qCWarning(inputLog()) << "no trackpad gestures: cannot open" << cause;
            else qCDebug(inputLog()) << "no trackpad gestures: cannot open" << cause;
            warnedAccessDenied_ = true;
        } else {
            qCDebug(inputLog()) << "no trackpad gestures: no touchpad among the event devices in"
                                << QString::fromStdString(deviceFolder_);
        }
        // A refusal outranks a missing touchpad even if other devices could be read, because the
        // refused one may be the touchpad.
        lastFailure_ = accessDenied ? TrackpadReaderFailure::accessDenied : TrackpadReaderFailure::noTouchpad;
        return false;
    }

    lastFailure_.reset();
    handler_ = std::move(handler);
    running_ = true;
    ++generation_;
    devices_ = std::move(opened);
    for (auto& device : devices_) {
        device->notifier = std::make_unique<QSocketNotifier>(device->descriptor.value, QSocketNotifier::Read);
        // The pointer stays valid when the vector moves, since each Device has its own heap
        // allocation.
        Device* raw = device.get();
        QObject::connect(device->notifier.get(), &QSocketNotifier::activated, device->notifier.get(),
                         [this, raw] { read(*raw); });
    }
    return true;
}

void EvdevTrackpadReader::stop() {
    // When a handler calls this, the raised generation makes the surrounding read() leave its loop
    // as soon as the handler returns.
    ++generation_;
    running_ = false;
    handler_ = nullptr;
    retire(devices_);
}

void EvdevTrackpadReader::retire(std::vector<std::unique_ptr<Device>>& devices) {
    // Notifiers are switched off immediately, even for devices that are kept alive a little
    // longer.
    for (auto& device : devices) {
        if (device->notifier) device->notifier->setEnabled(false);
    }
    if (delivering_ > 0) {
        // A handler stopped the reader while a device was being read: free the
        // devices once that read has unwound.
        for (auto& device : devices) retired_.push_back(std::move(device));
    }
    devices.clear();
}

void EvdevTrackpadReader::read(Device& device) {
    const std::uint64_t generation = generation_;
    ++delivering_;
    int flags = LIBEVDEV_READ_FLAG_NORMAL;
    bool lost = false;
    while (generation == generation_) {
        input_event event{};
        const int status = libevdev_next_event(device.evdev.device, flags, &event);
        if (status == -EAGAIN) {
            // During resynchronisation, -EAGAIN means only that the catch-up events are used up,
            // so reading goes on in normal mode. In normal mode it means the device is drained.
            if (flags == LIBEVDEV_READ_FLAG_SYNC) {
                flags = LIBEVDEV_READ_FLAG_NORMAL;  // resynchronised after dropped events
                continue;
            }
            break;
        }
        if (status < 0) {
            lost = true;  // unplugged or unreadable
            break;
        }
        // After an overflow libevdev replays the missed state as ordinary events, which brings the
        // translator's slots up to date. The SYN_DROPPED event itself passes through the
        // translator without effect.
        if (status == LIBEVDEV_READ_STATUS_SYNC) flags = LIBEVDEV_READ_FLAG_SYNC;
        auto frame = device.translator->consume(kernelEvent(event));
        if (!frame || !handler_ || !isDeliverableContactFrame(frame->contacts, frame->timestamp)) continue;
        // stop() clears handler_, which would destroy the function while it runs; the copy keeps
        // it alive for this call.
        auto handler = handler_;  // the handler may stop the reader
        handler(frame->contacts, device.identifier, frame->timestamp);
    }
    --delivering_;

    // If the generation changed, the device has already been retired and devices_ may belong to a
    // new run. The erase destroys the device, so the reference must not be used after it.
    if (lost && generation == generation_) {
        std::erase_if(devices_, [&device](const auto& candidate) { return candidate.get() == &device; });
        if (devices_.empty()) stop();
    }
    // This may free the device just read, so it has to stay the last step.
    if (delivering_ == 0) retired_.clear();
}

}  // namespace perchlight
