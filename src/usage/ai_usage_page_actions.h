#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace perchlight {

// What the AI Usage page, its sheet and its rows need beyond the usage
// service: the app's card switches and the desktop. `standard()` fills in the
// desktop parts; the settings window adds the card switches.
struct AIUsagePageActions {
    std::function<void()> enableCard;  // puts the AI Usage card among the corner apps
    std::function<void()> showCard;  // makes it the corner's card, with the badge
    std::function<bool()> isCardEnabled;
    std::function<void(const std::string& url)> openURL;
    // Puts the text on the clipboard; true only when the clipboard holds it afterwards.
    std::function<bool(const QString& text)> copyText;
    // A folder chosen by the user, none when cancelled.
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
    // A variable of the app's environment, none when unset.
    std::function<std::optional<std::string>(const std::string& name)> environmentValue;
    std::string home;

    static AIUsagePageActions standard();
};

inline constexpr const char* chooseFolderMessage = "Choose the configuration folder for this signed-in CLI account.";

}  // namespace perchlight
