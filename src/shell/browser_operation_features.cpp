#include "shell/browser_operation_features.h"

#include "automation/accessibility.h"
#include "automation/apple_event_transport.h"
#include "automation/browser_picture_in_picture_model.h"
#include "automation/chrome_tab_close_model.h"
#include "platform/executor.h"

namespace perchlight {
namespace {

// The worker of a browser operation. Where the system offers no way to reach
// the browser (no Apple events, no accessibility implementation on Linux) the
// model supports no item and posts nothing, so it gets an executor that
// starts a thread only for a job in flight rather than one idle thread for
// the app's whole run.
std::unique_ptr<Executor> browserOperationExecutor(bool available, const char* label) {
    if (available) return std::make_unique<SerialExecutor>(label);
    return std::make_unique<ConcurrentExecutor>(label);
}

}  // namespace

ChromeTabsModelFeature::ChromeTabsModelFeature(std::unique_ptr<AppleEventTransport> transport,
                                               std::unique_ptr<ChromeTabCloseModel> model)
    : transport_(std::move(transport)), model_(std::move(model)) {
    connect(model_.get(), &ChromeTabCloseModel::changed, this, &FeatureService::changed);
}

// The model goes first: its worker may still use the transport.
ChromeTabsModelFeature::~ChromeTabsModelFeature() { model_.reset(); }

void ChromeTabsModelFeature::reset() { model_->dismiss(); }
void ChromeTabsModelFeature::update(const std::optional<PlaybackSnapshot>& snapshot) { model_->update(snapshot); }
bool ChromeTabsModelFeature::supports(const PlaybackSnapshot& snapshot) const { return model_->supports(snapshot); }
void ChromeTabsModelFeature::present(const PlaybackSnapshot& snapshot) { model_->present(snapshot); }

std::unique_ptr<ChromeTabsModelFeature> ChromeTabsModelFeature::system() {
    auto transport = std::make_unique<SystemAppleEventTransport>();
    auto model = std::make_unique<ChromeTabCloseModel>(
        *transport, browserOperationExecutor(transport->isAvailable(), "app.perchlight.chrome-tabs"));
    return std::make_unique<ChromeTabsModelFeature>(std::move(transport), std::move(model));
}

PictureInPictureModelFeature::PictureInPictureModelFeature(std::unique_ptr<AccessibilityPlatform> platform,
                                                           std::unique_ptr<BrowserPictureInPictureModel> model)
    : platform_(std::move(platform)), model_(std::move(model)) {
    connect(model_.get(), &BrowserPictureInPictureModel::changed, this, &FeatureService::changed);
}

PictureInPictureModelFeature::~PictureInPictureModelFeature() { model_.reset(); }

void PictureInPictureModelFeature::reset() { model_->reset(); }
void PictureInPictureModelFeature::update(const std::optional<PlaybackSnapshot>& snapshot) { model_->update(snapshot); }
bool PictureInPictureModelFeature::supports(const PlaybackSnapshot& snapshot) const {
    return model_->supports(snapshot);
}
bool PictureInPictureModelFeature::isBusy() const { return model_->isBusy(); }
std::optional<std::string> PictureInPictureModelFeature::error() const { return model_->error(); }

bool PictureInPictureModelFeature::refreshAccess() {
    model_->refreshAccess();
    return model_->hasAccessibilityAccess();
}

void PictureInPictureModelFeature::open(const PlaybackSnapshot& snapshot, std::function<void(bool)> completion) {
    model_->open(snapshot, std::move(completion));
}

std::unique_ptr<PictureInPictureModelFeature> PictureInPictureModelFeature::system() {
    auto platform = std::make_unique<UnavailableAccessibility>();
    auto model = std::make_unique<BrowserPictureInPictureModel>(
        *platform, browserOperationExecutor(platform->isAvailable(), "app.perchlight.browser-pip"));
    return std::make_unique<PictureInPictureModelFeature>(std::move(platform), std::move(model));
}

}  // namespace perchlight
