/*
 * Lays out the appearance page and keeps its controls in step with the model. The constructor
 * builds the sections first and connects the signals after, since refresh() uses widgets from all
 * of them. A click or drag writes to the model or its preferences and leaves the selection marks
 * alone; refresh() sets those once a change is signalled. The tiles lie in arrays that indexOf()
 * addresses, both while building and while refreshing.
 */
#include "settingswindow/appearance_settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "settingswindow/option_previews.h"
#include "settingswindow/settings_page_texts.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

// Gives the order of the tiles from left to right, and the shapes that refresh() goes through.
constexpr std::array<CornerShapeStyle, 2> shapes{CornerShapeStyle::straight, CornerShapeStyle::rounded};

// Whatever is not straight maps to 1, so the result stays inside the two-element arrays shapes_
// and shapePreviews_.
std::size_t indexOf(CornerShapeStyle style) { return style == CornerShapeStyle::straight ? 0 : 1; }
// The enum's own value is the position in themes_, which has three slots. The modes must therefore
// be numbered 0 to 2; a further mode needs a larger array.
std::size_t indexOf(AppearanceMode mode) { return static_cast<std::size_t>(mode); }

QString shapeTitle(CornerShapeStyle style) {
    return style == CornerShapeStyle::straight ? QStringLiteral("Straight") : QStringLiteral("Rounded");
}

// Lets a press on the text fall through to the tile beneath, whose clicked signal makes the
// choice. The same label is returned so that the call can wrap the one that creates it.
QLabel* inertLabel(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

AppearanceSettingsPage::AppearanceSettingsPage(AppModel& model, std::function<bool()> reduceTransparency,
                                               QWidget* parent)
    : QWidget(parent), model_(model), reduceTransparency_(std::move(reduceTransparency)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QStringLiteral("Appearance")));
    page->add(makeShapeSection());
    page->add(makeThemeSection());
    page->add(makeMinimizeCard());
    page->add(makeSizeCard());
    page->add(makeOpacityCard());

    connect(&model_.preferences(), &Preferences::changed, this, &AppearanceSettingsPage::refresh);
    connect(&model_, &AppModel::changed, this, &AppearanceSettingsPage::refresh);
    connect(&model_, &AppModel::cornerStateChanged, this, &AppearanceSettingsPage::refresh);
    // Gives the controls their first values; the sections are built with placeholders such as an
    // empty opacity subtitle.
    refresh();
}

SettingsOptionTile* AppearanceSettingsPage::shapeOption(CornerShapeStyle style) const {
    return shapes_[indexOf(style)].tile;
}

CornerShapePreview* AppearanceSettingsPage::shapePreview(CornerShapeStyle style) const {
    return shapePreviews_[indexOf(style)];
}

SettingsOptionTile* AppearanceSettingsPage::themeOption(AppearanceMode mode) const {
    return themes_[indexOf(mode)].tile;
}

QWidget* AppearanceSettingsPage::makeShapeSection() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    for (const CornerShapeStyle style : shapes) {
        Option& option = shapes_[indexOf(style)];
        option.tile = new SettingsOptionTile;
        option.tile->setAccessibleName(shapeTitle(style) + QStringLiteral(" corner shape"));
        auto* content = new QHBoxLayout(option.tile);
        content->setContentsMargins(13, 13, 13, 13);
        content->setSpacing(14);
        shapePreviews_[indexOf(style)] = new CornerShapePreview(style);
        content->addWidget(shapePreviews_[indexOf(style)]);
        content->addWidget(inertLabel(settingsLabel(shapeTitle(style), 12, QFont::Medium)));
        content->addStretch(1);
        option.check = new SettingsSymbol("checkmark.circle.fill", 14, SettingsColor::accent);
        content->addWidget(option.check);
        // The style is captured by value because the loop variable is gone when the click comes.
        // The check mark moves only in refresh(), so it follows the shape in effect.
        connect(option.tile, &QAbstractButton::clicked, this, [this, style] { model_.setCornerShape(style); });
        // An equal stretch for each tile shares out the row's width evenly, whatever the length of
        // the titles.
        line->addWidget(option.tile, 1);
    }
    return settingsSection(settingsSectionHeader(QStringLiteral("Corner shape")), {row});
}

QWidget* AppearanceSettingsPage::makeThemeSection() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    for (const AppearanceMode mode : allAppearanceModes) {
        Option& option = themes_[indexOf(mode)];
        option.tile = new SettingsOptionTile;
        option.tile->setAccessibleName(themeOptionTitle(mode) + QStringLiteral(" appearance"));
        auto* content = new QVBoxLayout(option.tile);
        content->setContentsMargins(12, 12, 12, 12);
        content->setSpacing(10);
        content->addWidget(new ThemePreview(mode));
        auto* name = new QHBoxLayout;
        name->setSpacing(5);
        name->addStretch(1);
        name->addWidget(inertLabel(settingsLabel(themeOptionTitle(mode), 11, QFont::Medium)));
        option.check = new SettingsSymbol("checkmark.circle.fill", 12, SettingsColor::accent);
        name->addWidget(option.check);
        name->addStretch(1);
        content->addLayout(name);
        connect(option.tile, &QAbstractButton::clicked, this,
                [this, mode] { model_.preferences().setAppearance(mode); });
        line->addWidget(option.tile, 1);
    }
    // The desktop's own light or dark setting stands in for the system one.
    return settingsSection(
        settingsSectionHeader(QStringLiteral("Theme"), QStringLiteral("Automatic follows your desktop.")), {row});
}

QWidget* AppearanceSettingsPage::makeMinimizeCard() {
    auto* card = new SettingsCard;
    minimize_ = new SettingsToggle;
    minimize_->setAccessibleName(QStringLiteral("Minimize when not hovering"));
    connect(minimize_, &QAbstractButton::clicked, this,
            [this](bool on) { model_.preferences().setMinimizeWhenIdle(on); });
    // The subtitle for "off" only fills the row until the constructor's refresh() sets the one for
    // the stored choice.
    minimizeRow_ = new SettingsRow(QStringLiteral("Minimize when not hovering"), minimizeSubtitle(false), minimize_);
    card->addRow(minimizeRow_);
    return card;
}

QWidget* AppearanceSettingsPage::makeSizeCard() {
    auto* card = new SettingsCard;
    reset_ = new SettingsButton(QStringLiteral("Reset to full size"));
    reset_->setObjectName(QStringLiteral("resetCornerSize"));
    connect(reset_, &QAbstractButton::clicked, this, &AppearanceSettingsPage::resetCornerSize);
    card->addRow(new SettingsRow(QStringLiteral("Expanded corner size"),
                                 QStringLiteral("Your drag size is saved across launches, including with automatic "
                                                "minimization."),
                                 reset_));
    return card;
}

QWidget* AppearanceSettingsPage::makeOpacityCard() {
    auto* card = new SettingsCard;
    opacity_ = new SettingsSlider(0.2, 1, 0.05);
    opacity_->setFixedWidth(128);
    opacity_->setAccessibleName(QStringLiteral("Corner opacity when not hovering"));
    opacity_->setToolTip(QStringLiteral("20% to 100%. Choose 100% to keep the corner fully visible."));
    // Each value is stored while the slider is still being dragged, so refresh() may run in the
    // middle of a drag and has to leave the handle alone then.
    connect(opacity_, &SettingsSlider::doubleValueChanged, this,
            [this](double value) { model_.preferences().setIdleOpacity(value); });
    opacityRow_ = new SettingsRow(QStringLiteral("Opacity when not hovering"), {}, opacity_);
    card->addRow(opacityRow_);
    return card;
}

void AppearanceSettingsPage::resetCornerSize() {
    model_.preferences().setCornerExpandedFraction(1);
    // The callback is optional, hence the test. It is told of the manual change before the model's
    // own minimised state is cleared.
    if (model_.onManualCornerMinimization) model_.onManualCornerMinimization(false);
    model_.setCornerMinimized(false);
}

void AppearanceSettingsPage::refresh() {
    const Preferences& preferences = model_.preferences();
    for (const CornerShapeStyle style : shapes) {
        // The shape in effect is compared, not the stored one, so the marked tile matches what the
        // corner really shows.
        const bool selected = model_.effectiveCornerShape() == style;
        shapes_[indexOf(style)].tile->setSelected(selected);
        shapes_[indexOf(style)].check->setVisible(selected);
        // Both previews, not just the selected one, are given the screen corner in use.
        shapePreviews_[indexOf(style)]->setCorner(model_.effectiveCorner());
    }
    for (const AppearanceMode mode : allAppearanceModes) {
        const bool selected = preferences.appearance() == mode;
        themes_[indexOf(mode)].tile->setSelected(selected);
        themes_[indexOf(mode)].check->setVisible(selected);
    }
    minimize_->setChecked(preferences.minimizeWhenIdle());
    minimizeRow_->setSubtitle(minimizeSubtitle(preferences.minimizeWhenIdle()));
    // An exact comparison is enough here, since resetCornerSize() stores exactly 1: a fraction of
    // 0.95 enables the button, and after the reset it is disabled again.
    reset_->setEnabled(preferences.cornerExpandedFraction() != 1.0);

    const bool reduce = reduceTransparency_ && reduceTransparency_();
    opacity_->setEnabled(!reduce);
    // Setting the value during a drag would pull the handle from under the pointer. The
    // description and subtitle below are still updated, so the texts follow the drag.
    if (!opacity_->isSliderDown()) opacity_->setDoubleValue(preferences.idleOpacity());
    opacity_->setAccessibleDescription(opacityAccessibilityValue(preferences.idleOpacity()));
    opacityRow_->setSubtitle(opacitySubtitle(preferences.idleOpacity(), reduce));
}

}  // namespace perchlight
