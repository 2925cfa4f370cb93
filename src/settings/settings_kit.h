#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "settings/settings_button_look.h"
#include "settings/settings_palette.h"

class QVBoxLayout;

// The pieces every settings page is built from. A page is a vertical stack:
//
//   auto* page = new SettingsPage();             // 22-point spacing
//   page->add(settingsPageTitle("Media"));
//   page->add(settingsSectionHeader("Players", "Shown on the card"));
//   auto* card = new SettingsCard();
//   auto* toggle = new SettingsToggle();
//   card->addRow(new SettingsRow("Tint with artwork", {}, toggle));
//   page->add(card);
//
// Sliders, pickers and option tiles are in settings_controls.h, symbols in
// settings_symbol.h. A feature page leaves its card's enable switch to the
// settings window, which puts it under the page's title.

namespace perchlight {

// The palette colour for the current settings appearance.
QColor kitColor(SettingsColor color, double opacity = 1.0);
// The desktop's plain foreground (black on light, white on dark), for the
// faint fills and outlines of option tiles and previews.
QColor kitPrimary(double opacity);
// The dimmed foreground of inactive marks (the system's secondary grey).
QColor kitSecondary();

// `base` with the window, text, control, selection, tooltip and link roles in
// the current settings appearance's colours.
QPalette kitPalette(QPalette base);
// Keeps a window (the settings window, a sheet, a card's popover) in the
// settings appearance's palette, light or dark, as that appearance changes.
void followKitAppearance(QWidget* window);

// Keeps a widget's text colour on a palette colour through appearance changes.
void bindKitTextColor(QWidget* widget, SettingsColor color);

// Has `widget` and every widget above it, up to its window, measured and laid
// out again. A layout that is asked to redo itself while its widget is hidden
// drops the request, and the layouts above never hear of the change: a row
// whose lines changed out of sight would come back at its old height, its
// lines squeezed over each other.
void relayoutUpToWindow(QWidget* widget);

// Every label the kit makes shows its text as plain text, never as markup:
// much of it comes from outside (tool output, accounts, folders). A label
// that needs a link makes its own rich-text QLabel.

// 24-point semibold title in a 36-point frame.
QLabel* settingsPageTitle(const QString& title);

// 13-point semibold title; the optional 10-point subtitle sits at the trailing
// end of the same line.
QWidget* settingsSectionHeader(const QString& title, const QString& subtitle = {});

// A small secondary-text line (explanations, notes) at the given point size.
// It wraps onto as many lines as it needs.
QLabel* settingsNote(const QString& text, double pointSize = 10, SettingsColor color = SettingsColor::secondaryText);

// Text in the kit's font at a size and weight, in a palette colour.
QLabel* settingsLabel(const QString& text, double pointSize, QFont::Weight weight = QFont::Normal,
                      SettingsColor color = SettingsColor::primaryText);

// A link in the kit's style: accent text in the kit's font at a size, plain
// text, no underline, a pointing hand; a click, or Space or Return while it
// has the focus, runs the action (which opens the address).
class SettingsLink final : public QLabel {
    Q_OBJECT
public:
    SettingsLink(const QString& title, double pointSize, std::function<void()> action, QWidget* parent = nullptr);
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> action_;
};

// An exclamation-mark symbol beside a wrapping 11-point line of text in a
// palette colour (an error or a warning); hidden until the page shows it.
QWidget* settingsSymbolLine(SettingsColor color, QLabel*& label);

// A card whose stack is padded on every side, its children `spacing` apart.
class SettingsCard;
SettingsCard* settingsPaddedCard(int padding, int spacing);

// A 1-point line in the card border colour, padded on the sides (and above
// and below when asked), as between the rows of a card.
QWidget* settingsDivider(int horizontalPadding = 16, int verticalPadding = 0);

// A rounded card (radius 14, 1-point inner border) stacking rows; dividers
// with 16 points of side padding go between rows added with addRow.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent = nullptr);
    void addRow(QWidget* row, bool dividerBefore = true);
    void addWidget(QWidget* widget);
    QVBoxLayout* stack() const { return stack_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* stack_;
};

// Title, optional wrapping subtitle and a small accessory control on the right.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& title, const QString& subtitle, QWidget* accessory, QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    QWidget* accessory() const { return accessory_; }

private:
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* accessory_;
};

// A button drawn by settingsButtonLook: primary or secondary emphasis,
// optional destructive role, compact inside rows.
class SettingsButton : public QPushButton {
    Q_OBJECT
public:
    explicit SettingsButton(const QString& text, SettingsButtonEmphasis emphasis = SettingsButtonEmphasis::secondary,
                            QWidget* parent = nullptr);
    void setEmphasis(SettingsButtonEmphasis emphasis);
    void setDestructive(bool destructive);
    void setCompact(bool compact);
    SettingsButtonState lookState() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SettingsButtonEmphasis emphasis_;
    bool destructive_ = false;
    bool compact_ = false;
    bool hovered_ = false;
};

// A switch tinted with the accent colour.
class SettingsToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The vertical stack of one page: top-level elements 22 points apart.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    void add(QWidget* widget);
    void addStretch();
    QVBoxLayout* stack() const { return stack_; }

private:
    QVBoxLayout* stack_;
};

// A settings card whose rows stack with 18 points of padding on every side.
QWidget* settingsPaddedCard(const std::vector<QWidget*>& rows, int spacing = 12);

// The small utility windows opened from the corner (the Chrome tab picker,
// the new-reminder window): titled, closable, neither resizable nor
// minimisable, above other windows.
inline constexpr Qt::WindowFlags kitUtilityWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
// Centres such a window on the primary screen and brings it forward with the focus.
void presentUtilityWindow(QWidget* window);

// A vertical group inside a page (a section header over its cards) with its
// own spacing, e.g. 12 points between a header and its options.
QWidget* settingsSection(QWidget* header, const std::vector<QWidget*>& parts, int spacing = 12);

}  // namespace perchlight
