/*
 * Builds and paints the widgets that settings pages are put together from, and places utility
 * windows. Colours are looked up against the shared dark flag, and two patterns keep them current:
 * widgets that paint themselves repaint when the flag changes, while those Qt draws get their
 * palette written again. A button's state passes through settingsButtonLook for its size hint as
 * well as its painting, so the two agree. The factory functions return widgets without a parent;
 * adding them to a parent's layout gives them an owner.
 */
#include "settings/settings_kit.h"
#include "settings/window_placement.h"

#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "settings/settings_appearance.h"
#include "settings/settings_symbol.h"

namespace perchlight {

namespace {

QFont kitFont(double pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setWeight(weight);
    return font;
}

// Writes the colour now and again at every appearance change, leaving other palette roles alone.
// The widget is the connection's context, so the captured pointer is not used after the widget is
// destroyed. Binding a widget again adds a connection instead of replacing the first; the later
// one runs last and its colour wins.
void bindTextColor(QWidget* widget, SettingsColor color) {
    auto apply = [widget, color] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kitColor(color));
        palette.setColor(QPalette::Text, kitColor(color));
        widget->setPalette(palette);
    };
    apply();
    QObject::connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, widget, apply);
}

void repaintOnAppearanceChange(QWidget* widget) {
    QObject::connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, widget,
                     [widget] { widget->update(); });
}

QColor inkColor(const PaletteInk& ink) {
    return ink.clear ? QColor(Qt::transparent) : kitColor(ink.color, ink.opacity);
}

// An inner border: the stroke lies entirely inside the rounded rectangle.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
    // Clear ink arrives here with alpha 0, as for a primary button without focus, and leaves no
    // border.
    if (color.alpha() == 0 || width <= 0) return;
    // Qt centres a stroke on its path, so the path moves in by half the width: a card's border of
    // width 1 and radius 14 is drawn 0.5 inside with radius 13.5.
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}

}  // namespace

// The dark flag is read at the moment of the call, so a stored colour goes stale when the
// appearance changes. Ask again while painting or in a darkChanged handler.
QColor kitColor(SettingsColor color, double opacity) {
    return settingsColor(color, SettingsAppearance::instance().isDark(), opacity);
}

// Works on a copy and returns it; roles not named here keep what the caller's palette had.
QPalette kitPalette(QPalette palette) {
    palette.setColor(QPalette::Window, kitColor(SettingsColor::windowBackground));
    palette.setColor(QPalette::WindowText, kitColor(SettingsColor::primaryText));
    palette.setColor(QPalette::Base, kitColor(SettingsColor::cardFill));
    palette.setColor(QPalette::AlternateBase, kitColor(SettingsColor::windowBackground));
    palette.setColor(QPalette::Text, kitColor(SettingsColor::primaryText));
    palette.setColor(QPalette::Button, kitColor(SettingsColor::cardFill));
    palette.setColor(QPalette::ButtonText, kitColor(SettingsColor::primaryText));
    palette.setColor(QPalette::Highlight, kitColor(SettingsColor::accent));
    palette.setColor(QPalette::HighlightedText, kitColor(SettingsColor::onAccent));
    palette.setColor(QPalette::ToolTipBase, kitColor(SettingsColor::cardFill));
    palette.setColor(QPalette::ToolTipText, kitColor(SettingsColor::primaryText));
    palette.setColor(QPalette::Link, kitColor(SettingsColor::accent));
    palette.setColor(QPalette::PlaceholderText, kitColor(SettingsColor::secondaryText));
    // The roles above are set for every colour group, Disabled included: a
    // disabled control drew exactly like an enabled one. Its texts take the
    // dimmed colour, as in Qt's own palettes.
    const QColor disabled = kitColor(SettingsColor::disabledText);
    // These have to follow the calls above: setting a role without naming a group writes all
    // groups and would overwrite the dimmed colours.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::Link})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, kitColor(SettingsColor::disabledText, 0.7));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kitColor(SettingsColor::accent, 0.5));
    return palette;
}

// Child widgets inherit the palette roles they have not set themselves, so one call on the window
// also reaches the plain controls inside it. Automatic background filling makes the window paint
// its own Window colour.
void followKitAppearance(QWidget* window) {
    const auto apply = [window] {
        window->setAutoFillBackground(true);
        window->setPalette(kitPalette(window->palette()));
        window->update();
    };
    apply();
    QObject::connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, window, apply);
}

// Pure white on dark and pure black on light, thinned by the opacity, which must lie between 0 and
// 1. It is independent of the palette's primary text colour.
QColor kitPrimary(double opacity) {
    QColor color = SettingsAppearance::instance().isDark() ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor kitSecondary() { return kitPrimary(SettingsAppearance::instance().isDark() ? 0.55 : 0.5); }

void bindKitTextColor(QWidget* widget, SettingsColor color) { bindTextColor(widget, color); }

namespace {

// The kit's labels are plain text: what they show is often outside text (a
// tool's output, an account, a folder), which must never be read as markup.
QLabel* plainKitLabel(const QString& text) {
    auto* label = new QLabel;
    // Set before the text, so QLabel's automatic detection of rich text never gets to judge it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

}  // namespace

QLabel* settingsPageTitle(const QString& title) {
    auto* label = plainKitLabel(title);
    label->setFont(kitFont(24, QFont::DemiBold));
    // The font's line with some air: a desktop's font can be taller than
    // another at the same size.
    label->setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(label->font()).height())) + 8);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAccessibleName(title);
    bindTextColor(label, SettingsColor::primaryText);
    return label;
}

QWidget* settingsSectionHeader(const QString& title, const QString& subtitle) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = plainKitLabel(title);
    titleLabel->setObjectName("sectionTitle");
    titleLabel->setFont(kitFont(13, QFont::DemiBold));
    bindTextColor(titleLabel, SettingsColor::primaryText);
    // Title and subtitle have different font sizes, 13 and 10; aligning baselines makes them read
    // as one line.
    row->addWidget(titleLabel, 0, Qt::AlignBaseline);
    row->addStretch(1);
    // Without a subtitle no label is made at all, so looking up sectionSubtitle by name finds
    // nothing.
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel = plainKitLabel(subtitle);
        subtitleLabel->setObjectName("sectionSubtitle");
        subtitleLabel->setFont(kitFont(10, QFont::Normal));
        bindTextColor(subtitleLabel, SettingsColor::secondaryText);
        row->addWidget(subtitleLabel, 0, Qt::AlignBaseline);
    }
    return header;
}

// Passes a size change deep in a page up to its window. Each level drops its cached size, and
// levels with a layout are asked to lay out again. Those requests are posted, so the new sizes are
// not in place when this returns. The walk ends at the first window, leaving a dialog's parent
// undisturbed; a null widget does nothing.
void relayoutUpToWindow(QWidget* widget) {
    for (QWidget* level = widget; level; level = level->parentWidget()) {
        level->updateGeometry();
        if (level->layout()) QCoreApplication::postEvent(level, new QEvent(QEvent::LayoutRequest));
        if (level->isWindow()) break;
    }
}

QLabel* settingsNote(const QString& text, double pointSize, SettingsColor color) {
    auto* label = plainKitLabel(text);
    label->setWordWrap(true);
    label->setFont(kitFont(pointSize, QFont::Normal));
    bindTextColor(label, color);
    return label;
}

QLabel* settingsLabel(const QString& text, double pointSize, QFont::Weight weight, SettingsColor color) {
    auto* label = plainKitLabel(text);
    label->setFont(kitFont(pointSize, weight));
    bindTextColor(label, color);
    return label;
}

SettingsLink::SettingsLink(const QString& title, double pointSize, std::function<void()> action, QWidget* parent)
    : QLabel(title, parent), action_(std::move(action)) {
    setTextFormat(Qt::PlainText);
    setFont(kitFont(pointSize, QFont::Normal));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // Keeps the link from growing wider than its text, so empty space beside it does not react to
    // clicks.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    bindTextColor(this, SettingsColor::accent);
}

void SettingsLink::activate() {
    // A link made without an action does nothing; calling an empty std::function would throw.
    if (action_) action_();
}

void SettingsLink::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only while the pointer is still over the link, so a press can be
    // abandoned by dragging away. The base class handles the event after the action has run, so an
    // action that removes the link must use deleteLater.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
    QLabel::mouseReleaseEvent(event);
}

void SettingsLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate();
        // Returning here leaves the key event accepted, so it does not travel on to the parent,
        // where Return could trigger a dialog's default button.
        return;
    }
    QLabel::keyPressEvent(event);
}

QWidget* settingsDivider(int horizontalPadding, int verticalPadding) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    auto* line = new QWidget;
    line->setObjectName("divider");
    line->setFixedHeight(1);
    // The line is nothing but a widget one pixel high filled with its Window colour, so changing
    // the palette is enough to recolour it.
    line->setAutoFillBackground(true);
    auto apply = [line] {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, kitColor(SettingsColor::cardBorder, 0.65));
        line->setPalette(palette);
    };
    apply();
    QObject::connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, line, apply);
    layout->addWidget(line);
    return holder;
}

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    repaintOnAppearanceChange(this);
}

void SettingsCard::addRow(QWidget* row, bool dividerBefore) {
    // The first row gets no divider even when one is asked for. Anything already in the stack
    // counts, including what addWidget put there.
    if (dividerBefore && stack_->count() > 0) stack_->addWidget(settingsDivider());
    stack_->addWidget(row);
}

void SettingsCard::addWidget(QWidget* widget) { stack_->addWidget(widget); }

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitColor(SettingsColor::cardFill));
    painter.drawRoundedRect(bounds, 14, 14);
    strokeInside(painter, bounds, 14, kitColor(SettingsColor::cardBorder, 0.65), 1);
}

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, QWidget* accessory, QWidget* parent)
    : QWidget(parent), title_(plainKitLabel(title)), subtitle_(plainKitLabel(subtitle)), accessory_(accessory) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 13, 16, 13);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_->setFont(kitFont(12, QFont::Medium));
    bindTextColor(title_, SettingsColor::primaryText);
    subtitle_->setFont(kitFont(10, QFont::Normal));
    subtitle_->setWordWrap(true);
    subtitle_->setVisible(!subtitle.isEmpty());
    bindTextColor(subtitle_, SettingsColor::secondaryText);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The texts take all spare width, which keeps the accessory at the right edge at its own size.
    row->addLayout(texts, 1);
    if (accessory_) {
        // An accessory button is made compact here, whatever its creator set; other widgets are
        // left as they are.
        if (auto* button = qobject_cast<SettingsButton*>(accessory_)) button->setCompact(true);
        row->addWidget(accessory_, 0, Qt::AlignVCenter);
    }
}

QString SettingsRow::title() const { return title_->text(); }
QString SettingsRow::subtitle() const {
    // Asks whether the subtitle would show if the row did, so the answer holds while the page is
    // closed; isVisible would then report false. The cast is needed only because Qt takes a
    // non-const pointer.
    return subtitle_->isVisibleTo(const_cast<SettingsRow*>(this)) ? subtitle_->text() : QString();
}

void SettingsRow::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    // Hiding an empty subtitle makes the layout skip it, so the title is centred alone without a
    // blank line below.
    subtitle_->setVisible(!subtitle.isEmpty());
}

SettingsButton::SettingsButton(const QString& text, SettingsButtonEmphasis emphasis, QWidget* parent)
    : QPushButton(text, parent), emphasis_(emphasis) {
    setCursor(Qt::PointingHandCursor);
    // Keyboard focus only: a click must not leave the focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    repaintOnAppearanceChange(this);
}

void SettingsButton::setEmphasis(SettingsButtonEmphasis emphasis) {
    emphasis_ = emphasis;
    update();
}

void SettingsButton::setDestructive(bool destructive) {
    destructive_ = destructive;
    update();
}

void SettingsButton::setCompact(bool compact) {
    compact_ = compact;
    // Compact changes the font and padding, so the layout must ask for the size again. Emphasis
    // and destructive alter inks only, and a repaint does for them.
    updateGeometry();
    update();
}

SettingsButtonState SettingsButton::lookState() const {
    // The order must match the fields of SettingsButtonState. All but the first are bools, so two
    // swapped values would still compile.
    return {emphasis_, destructive_, isEnabled(), hovered_, isDown(), hasFocus(), compact_};
}

QSize SettingsButton::sizeHint() const {
    const auto look = settingsButtonLook(lookState());
    // Measured with the font that painting uses, not the widget's own. A compact button whose text
    // is 50 wide asks for 50 + 2 × 11 = 72. Hover, press and focus do not enter into the sizes, so
    // the button does not shift under the pointer.
    const QFontMetrics metrics(kitFont(look.fontSize, QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + static_cast<int>(2 * look.horizontalPadding),
            metrics.height() + static_cast<int>(2 * look.verticalPadding)};
}

// Draws the whole button without the base class or the style, so an icon set on it would not
// appear. The fill comes first, because the border lies on top of its edge.
void SettingsButton::paintEvent(QPaintEvent*) {
    const auto look = settingsButtonLook(lookState());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(inkColor(look.fill));
    painter.drawRoundedRect(bounds, look.cornerRadius, look.cornerRadius);
    strokeInside(painter, bounds, look.cornerRadius, inkColor(look.stroke), look.strokeWidth);
    painter.setFont(kitFont(look.fontSize, QFont::DemiBold));
    painter.setPen(inkColor(look.label));
    painter.drawText(bounds, Qt::AlignCenter, text());
}

void SettingsButton::enterEvent(QEnterEvent* event) {
    // Tracked by hand because lookState needs it; the base class still gets the event for its own
    // handling.
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void SettingsButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

namespace {

// A switch as assistive technology sees it: a toggle button whose Toggle and
// Press act as a click, so the pages that listen for `clicked` hear the user
// either way, once (Qt's own answer to Toggle flips the state silently).
class SettingsToggleAccessible final : public QAccessibleWidget {
public:
    explicit SettingsToggleAccessible(SettingsToggle* toggle) : QAccessibleWidget(toggle, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = toggle()->isChecked();
        return state;
    }
    // This list and doAction must name the same actions. The base class's own action, setting the
    // focus, is in neither.
    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (!widget()->isEnabled()) return;
        // click() flips the state and emits clicked, the same path a mouse click takes.
        if (name == toggleAction() || name == pressAction()) toggle()->click();
    }

private:
    // The cast holds because the constructor accepts nothing but a SettingsToggle.
    SettingsToggle* toggle() const { return static_cast<SettingsToggle*>(widget()); }
};

QAccessibleInterface* settingsToggleAccessibleFactory(const QString& className, QObject* object) {
    // Asked for the most derived class first: answer there, once.
    auto* toggle = qobject_cast<SettingsToggle*>(object);
    // Comparing with the object's own class name instead of a fixed one also covers subclasses of
    // the switch. A null answer leaves the object to other factories.
    if (!toggle || className != QLatin1String(object->metaObject()->className())) return nullptr;
    return new SettingsToggleAccessible(toggle);
}

}  // namespace

SettingsToggle::SettingsToggle(QWidget* parent) : QAbstractButton(parent) {
    // A local static runs its initialiser once, so the first switch installs the factory and later
    // ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(settingsToggleAccessibleFactory);
        return true;
    }();
    (void)installed;
    // Without this click() would still emit clicked but isChecked() would stay false.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    repaintOnAppearanceChange(this);
}

QSize SettingsToggle::sizeHint() const { return {32, 18}; }

void SettingsToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track keeps its 32 by 18 size and is centred when the layout gives more: at a width of
    // 40 it starts 4 from the left.
    const QRectF track = QRectF(0, 0, 32, 18).translated((width() - 32) / 2.0, (height() - 18) / 2.0);
    const double opacity = isEnabled() ? 1.0 : 0.45;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? kitColor(SettingsColor::accent, opacity)
                                 : kitColor(SettingsColor::cardBorder, opacity));
    painter.drawRoundedRect(track, 9, 9);
    const double knob = 14;
    // A knob of 14 in a track of 18 leaves a gap of 2 all round. Measured from the track's left
    // edge, it starts at 2 when off and at 32 - 2 - 14 = 16 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(255, 255, 255, isEnabled() ? 255 : 170));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(22);
}

void SettingsPage::add(QWidget* widget) { stack_->addWidget(widget); }

// Added last, it takes the spare height, so the widgets above stay together at the top.
void SettingsPage::addStretch() { stack_->addStretch(1); }

QWidget* settingsPaddedCard(const std::vector<QWidget*>& rows, int spacing) {
    // An integer first argument picks the overload that takes a padding, so this does not call
    // itself. The rows then go in through addWidget and get no dividers.
    SettingsCard* card = settingsPaddedCard(18, spacing);
    for (QWidget* row : rows) card->addWidget(row);
    return card;
}

void presentUtilityWindow(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Uses the window's current size, so it must be sized before this call. A 400 by 300
        // window on a free area of 1920 by 1040 at the origin has its corner moved to 759, 369.
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        // On a screen lower than the window, its title bar stays on it.
        keepWindowOnScreen(window);
    }
    window->show();
    // A window that is already open may lie behind others; show alone would leave it there.
    window->raise();
    window->activateWindow();
}

QWidget* settingsSection(QWidget* header, const std::vector<QWidget*>& parts, int spacing) {
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    // The header is optional: with null the parts start at the top, with no gap in its place.
    if (header) stack->addWidget(header);
    for (QWidget* part : parts) stack->addWidget(part);
    return section;
}

QWidget* settingsSymbolLine(SettingsColor color, QLabel*& label) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SettingsSymbol("exclamationmark.circle", 12, color), 0, Qt::AlignTop);
    // Handed back through the reference so the caller can fill in the text later. The row owns the
    // label, so the pointer is valid only as long as the row lives.
    label = settingsNote({}, 11, color);
    line->addWidget(label, 1);
    // Hidden explicitly, so showing the page does not reveal the empty line; the caller must show
    // the row itself, not just set the text.
    row->setVisible(false);
    return row;
}

SettingsCard* settingsPaddedCard(int padding, int spacing) {
    auto* card = new SettingsCard;
    // Replaces the zero margins the card sets up for full-width rows, which bring their own
    // padding.
    card->stack()->setContentsMargins(padding, padding, padding, padding);
    card->stack()->setSpacing(spacing);
    return card;
}

}  // namespace perchlight
