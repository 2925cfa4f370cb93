/*
 * Adapts two browser models to the feature interfaces the shell uses, one for Chrome tabs and one
 * for picture in picture. Each adapter owns its model together with the system access object that
 * model works through, forwards calls to the model, and re-emits the model's `changed` signal as
 * its own.
 */
#pragma once

#include <memory>

#include "shell/feature_services.h"

namespace perchlight {

class AccessibilityPlatform;
class AppleEventTransport;
class BrowserPictureInPictureModel;

// The Chrome tab picker's model behind the shell's interface.
class ChromeTabsModelFeature final : public ChromeTabsFeature {
    Q_OBJECT
public:
    ChromeTabsModelFeature(std::unique_ptr<AppleEventTransport> transport, std::unique_ptr<ChromeTabCloseModel> model);
    ~ChromeTabsModelFeature() override;

    void reset() override;
    void update(const std::optional<PlaybackSnapshot>& snapshot) override;
    bool supports(const PlaybackSnapshot& snapshot) const override;
    void present(const PlaybackSnapshot& snapshot) override;
    // Borrowed: the pointer is valid for as long as this feature lives.
    ChromeTabCloseModel* model() override { return model_.get(); }

    // Over the system's Apple events, which Linux does not have.
    static std::unique_ptr<ChromeTabsModelFeature> system();

private:
    std::unique_ptr<AppleEventTransport> transport_;
    std::unique_ptr<ChromeTabCloseModel> model_;
};

class PictureInPictureModelFeature final : public PictureInPictureFeature {
    Q_OBJECT
public:
    // `model` must not be null, since its signal is connected at once, and it should be built on
    // the same `platform` given here, which is then kept alive for it.
    PictureInPictureModelFeature(std::unique_ptr<AccessibilityPlatform> platform,
                                 std::unique_ptr<BrowserPictureInPictureModel> model);
    ~PictureInPictureModelFeature() override;

    void reset() override;
    void update(const std::optional<PlaybackSnapshot>& snapshot) override;
    bool supports(const PlaybackSnapshot& snapshot) const override;
    bool isBusy() const override;
    std::optional<std::string> error() const override;
    // Has the model check again first, then returns the answer it holds after that check.
    bool refreshAccess() override;
    void open(const PlaybackSnapshot& snapshot, std::function<void(bool)> completion) override;

    // Over the system's accessibility service, which Linux does not have.
    static std::unique_ptr<PictureInPictureModelFeature> system();

private:
    std::unique_ptr<AccessibilityPlatform> platform_;
    std::unique_ptr<BrowserPictureInPictureModel> model_;
};

}  // namespace perchlight
