#pragma once

#include <functional>
#include <map>

#include <QWidget>

#include "core/settings_page_id.h"
#include "settingswindow/settings_environment.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace perchlight {

class AppModel;

// The whole content of the settings window (800 × 690): a sidebar listing
// every page beside a scrolling pane showing the model's selected page. The
// General, Appearance and Media pages are built in; every other page comes
// from a page factory registered for it. A card page without one shows its
// title and the card's enable switch. Switching pages rebuilds the page and
// scrolls back to its top. The window is dark or light as the Appearance
// choice says, following the desktop live while it is Automatic.
//
//   auto* view = new SettingsView(model, SettingsEnvironment::system(&colorScheme));
//   view->setPageFactory(SettingsPageID::timer, [](AppModel& m) { return new TimerSettingsView(m); });
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*(AppModel&)>;

    static constexpr int width = 800;
    static constexpr int height = 690;

    SettingsView(AppModel& model, SettingsEnvironment environment, QWidget* parent = nullptr);

    // Registers the page shown for `page` (replacing the built-in one or the
    // placeholder); shows it at once when that page is selected.
    void setPageFactory(SettingsPageID page, PageFactory factory);

    AppModel& model() const { return model_; }
    // The sidebar row of a page (object name "settings-<title in lower case>").
    QAbstractButton* sidebarRow(SettingsPageID page) const;
    // The page widget shown now.
    QWidget* currentPage() const { return page_; }
    QScrollArea* detailPane() const { return scroll_; }
    QString footerVersion() const;
    bool isDark() const;

private:
    QWidget* makeSidebar();
    QWidget* makeDetailPane();
    QWidget* buildPage(SettingsPageID page);
    QWidget* placeholderPage(SettingsPageID page);
    void showSelectedPage();
    void applyAppearance();
    void applyPalette();
    void refreshSidebar();

    AppModel& model_;
    SettingsEnvironment environment_;
    std::map<SettingsPageID, PageFactory> factories_;
    std::map<SettingsPageID, QAbstractButton*> rows_;
    QLabel* version_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* pageStack_ = nullptr;
    QWidget* page_ = nullptr;
};

// The feature pages that exist in this build, by page. The view starts with
// these; the application may add or replace pages through `setPageFactory`.
std::map<SettingsPageID, SettingsView::PageFactory> featureSettingsPages();

}  // namespace perchlight
