/*
 * Lays out the settings window as a scrolling sidebar beside a scrolling detail pane that holds
 * one page at a time. A sidebar click just sets the page on the model; the model's pageChanged
 * signal then moves the highlight, replaces the page and scrolls to the top, so a change made
 * elsewhere takes the same path. Dark or light follows a similar route: a preference or desktop
 * change updates the shared SettingsAppearance, whose darkChanged signal repaints the custom-drawn
 * widgets and refreshes the palette. The constructor creates both panes before it shows the first
 * page, because showing a page needs the detail pane's layout.
 */
#include "settingswindow/settings_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "cards/card_symbols.h"
#include "platform/color_scheme.h"
#include "platform/corner_drawing.h"
#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "settingswindow/app_enable_settings_view.h"
#include "settingswindow/appearance_settings_page.h"
#include "settingswindow/general_settings_page.h"
#include "settingswindow/media_settings_page.h"
#include "settingswindow/settings_page_texts.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

// A string_view need not end in a zero, so the length goes along with the pointer.
QString fromView(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QFont sizedFont(double size, QFont::Weight weight) {
    QFont font;
    // Pixel sizes are whole numbers here, so a fractional size is cut: 12.9 would give 12.
    font.setPixelSize(static_cast<int>(size));
    font.setWeight(weight);
    return font;
}

// One page of the sidebar: symbol, title, a highlight while selected.
class SidebarRowButton final : public QAbstractButton {
public:
    SidebarRowButton(SettingsPageID page, bool indented) : page_(page), indented_(indented) {
        setText(fromView(settingsPageTitle(page)));
        setObjectName(sidebarAccessibilityIdentifier(page));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // Rows can be reached with the Tab key, but a click does not move the keyboard focus to
        // them.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSelected(bool selected) {
        // refreshSidebar() calls this on the rows whether or not they changed; returning early
        // spares the unchanged ones a repaint.
        if (selected_ == selected) return;
        selected_ = selected;
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override {
        const int vertical = indented_ ? 9 : 11;
        // Measured with the normal weight even while the row is drawn semi-bold, so selecting a
        // row does not change its size. With a font height of 15, an indented row is 33 high and a
        // plain one 37. The width of 158 is the 190 sidebar less its two 16 margins.
        return {158, QFontMetrics(sizedFont(12, QFont::Normal)).height() + 2 * vertical};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kitColor(SettingsColor::accent, 0.12));
            painter.drawRoundedRect(QRectF(rect()), 9, 9);
        }
        const QColor color = selected_ ? kitColor(SettingsColor::accent) : kitColor(SettingsColor::secondaryText);
        const double left = 12 + (indented_ ? 16 : 0);
        paintCardSymbol(painter, settingsPageSymbol(page_), QRectF(left + 1, (height() - 16) / 2.0, 16, 16), color);
        painter.setFont(sizedFont(12, selected_ ? QFont::DemiBold : QFont::Normal));
        painter.setPen(color);
        // Text starts 26 after the left edge: at 38 on a plain row and 54 on an indented one. With
        // 12 kept free on the right, a row 158 wide leaves 108 or 92 for the title, and a longer
        // one is cut with an ellipsis.
        const QRectF textBox(left + 18 + 8, 0, width() - (left + 26) - 12, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
    }

private:
    SettingsPageID page_;
    bool indented_;
    bool selected_ = false;
};

// The app's mark beside its name: the corner figure on an accent tile.
class AppMark final : public QWidget {
public:
    AppMark() {
        setFixedSize(36, 36);
        connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The window's icon is preferred; the figure drawn below is the fallback when none is set.
        const QIcon icon = windowIcon();
        if (!icon.isNull()) {
            icon.paint(&painter, rect());
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(kitColor(SettingsColor::accentFill));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        painter.setBrush(kitColor(SettingsColor::onAccent, 0.9));
        painter.drawPath(CornerShape{PlayerCorner::right, CornerShapeStyle::straight}.path(QRectF(11, 11, 17, 17)));
    }
};

// "Contact us": a text link that opens a new mail message.
class LinkLabel final : public QLabel {
public:
    LinkLabel(const QString& title, std::function<void()> action) : QLabel(title), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The link acts on release, and just when the pointer is still inside, so dragging off the
        // label cancels the click. Calling an empty std::function would throw, hence the last
        // check.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
    }

private:
    std::function<void()> action_;
};

// A widget filled with one palette colour (sidebar, detail pane).
class PaletteBackground : public QWidget {
public:
    explicit PaletteBackground(SettingsColor color) : color_(color) {
        connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kitColor(color_));
    }
    // Protected rather than private, so a subclass can read the colour it was built with.
    SettingsColor color_;
};

class Sidebar final : public PaletteBackground {
public:
    Sidebar() : PaletteBackground(SettingsColor::sidebarBackground) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // The fill has to come first, or it would cover the one-pixel line drawn along the right
        // edge.
        PaletteBackground::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(QRectF(width() - 1, 0, 1, height()), kitColor(SettingsColor::cardBorder, 0.55));
    }
};

// The detail pane. A scroll area only re-measures its page when the page is
// resized, so a page that grows or shrinks (another page routed in, a message
// line appearing) is resized here once its layout has settled; the scroll
// area then fits it as usual.
class DetailScrollArea final : public QScrollArea {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the request before the content has handled it, so measuring now would
        // use the old layout. The queued call runs once control is back in the event loop. The
        // event itself is passed on to the base class and is not swallowed.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, &DetailScrollArea::fitContent, Qt::QueuedConnection);
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fitContent() {
        QWidget* content = widget();
        // The call was queued, so the content may have been taken away in the meantime.
        if (!content) return;
        // Wrapping text makes a page's height depend on its width.
        int needed = content->minimumSizeHint().height();
        if (content->hasHeightForWidth()) needed = std::max(needed, content->heightForWidth(viewport()->width()));
        // The page is at least as tall as the viewport, so its background leaves no gap below a
        // short page. With a viewport of 500, a need of 640 gives 640 and a need of 300 gives 500.
        const int height = std::max(viewport()->height(), needed);
        // Resizing just on a real difference keeps a settled page from starting another round of
        // layout.
        if (height != content->height()) content->resize(content->width(), height);
    }
};

}  // namespace

SettingsView::SettingsView(AppModel& model, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), model_(model), environment_(std::move(environment)), factories_(featureSettingsPages()) {
    // Its own size, unless the window has to be smaller on a small screen:
    // the sidebar and the page then scroll.
    resize(width, height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // On a screen too low for the whole sidebar, it scrolls too.
    auto* sidebarScroll = new QScrollArea;
    sidebarScroll->setFrameShape(QFrame::NoFrame);
    sidebarScroll->setWidgetResizable(true);
    sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Matches the fixed width of the sidebar inside, so nothing is cut off sideways while the
    // horizontal bar is off.
    sidebarScroll->setFixedWidth(190);
    sidebarScroll->setWidget(makeSidebar());
    row->addWidget(sidebarScroll);
    row->addWidget(makeDetailPane(), 1);

    // Runs before the first page is built, so that page starts with the right colours. The
    // darkChanged connection below does not exist yet, which is one reason applyAppearance() calls
    // applyPalette() itself.
    applyAppearance();
    connect(&model_.preferences(), &Preferences::appearanceChanged, this, &SettingsView::applyAppearance);
    // Without a colour scheme there is nothing to follow, and the desktop counts as light.
    if (environment_.colorScheme)
        connect(environment_.colorScheme, &DesktopColorScheme::prefersDarkChanged, this,
                &SettingsView::applyAppearance);
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, &SettingsView::applyPalette);
    // makeSidebar() has connected to this signal earlier, and Qt calls slots in connection order,
    // so the highlight moves before the page is replaced.
    connect(&model_, &AppModel::pageChanged, this, [this] {
        showSelectedPage();
        // Every page starts at its top, also when coming back to it.
        scroll_->verticalScrollBar()->setValue(0);
    });
    showSelectedPage();
}

void SettingsView::setPageFactory(SettingsPageID page, PageFactory factory) {
    // Replaces an earlier factory for the same page. An empty one brings back the built-in page,
    // because buildPage() skips it.
    factories_[page] = std::move(factory);
    // The page on screen was built before this factory arrived, so it is rebuilt at once; other
    // pages pick the factory up when they are next shown.
    if (model_.page() == page) showSelectedPage();
}

QAbstractButton* SettingsView::sidebarRow(SettingsPageID page) const {
    const auto found = rows_.find(page);
    // Null for a page without a sidebar row, so callers have to check.
    return found == rows_.end() ? nullptr : found->second;
}

QString SettingsView::footerVersion() const { return version_->text(); }

// Reads the shared appearance object and not a value of this view, so it reflects whoever set it
// last.
bool SettingsView::isDark() const { return SettingsAppearance::instance().isDark(); }

QWidget* SettingsView::makeSidebar() {
    auto* sidebar = new Sidebar;
    sidebar->setFixedWidth(190);
    auto* stack = new QVBoxLayout(sidebar);
    stack->setContentsMargins(16, 16, 16, 24);
    stack->setSpacing(16);

    auto* header = new QWidget;
    header->setFixedHeight(36);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(9);
    headerRow->addWidget(new AppMark);
    QLabel* name = settingsLabel(QStringLiteral("perchlight"), 18, QFont::DemiBold);
    QFont nameFont = name->font();
    // The families are tried in order until one is installed; the label's own family comes last as
    // the fallback.
    nameFont.setFamilies({QStringLiteral("SF Pro Rounded"), QStringLiteral("Nunito"), QStringLiteral("Varela Round"),
                          QStringLiteral("Comfortaa"), nameFont.family()});
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    name->setFont(nameFont);
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    stack->addWidget(header);

    // General and Appearance, then Apps heading the indented card pages.
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    auto* cards = new QVBoxLayout;
    cards->setSpacing(3);
    for (const SidebarRow& entry : sidebarRows()) {
        auto* button = new SidebarRowButton(entry.page, entry.indented);
        const SettingsPageID page = entry.page;
        // The click does not touch the highlight or the page; both follow from the model's signal.
        // The page is captured by value because the loop's entry is gone by the time the button is
        // clicked.
        connect(button, &QAbstractButton::clicked, this, [this, page] { model_.setPage(page); });
        rows_[page] = button;
        // These two rows go straight into the outer list, spaced 6 apart; the rest share the inner
        // one, spaced 3 apart.
        if (entry.page == SettingsPageID::general || entry.page == SettingsPageID::appearance) list->addWidget(button);
        else cards->addWidget(button);
    }
    list->addLayout(cards);
    stack->addLayout(list);
    stack->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(6, 0, 6, 0);
    footer->setSpacing(8);
    version_ =
        settingsLabel(sidebarVersionText(environment_.shortVersion), 10, QFont::Normal, SettingsColor::secondaryText);
    footer->addWidget(version_, 0, Qt::AlignBaseline);
    footer->addStretch(1);
    const QString address = environment_.supportEmail;
    auto* contact = new LinkLabel(QStringLiteral("Contact us"), [this, address] {
        // openUrl is a replaceable callback and may be empty. Its result is not used here, so a
        // failure shows nothing in the window.
        if (environment_.openUrl) environment_.openUrl(QUrl(QStringLiteral("mailto:") + address));
    });
    contact->setObjectName(QStringLiteral("contact-us"));
    contact->setFont(sizedFont(10, QFont::Normal));
    contact->setToolTip(QStringLiteral("Email ") + address);
    bindKitTextColor(contact, SettingsColor::accent);
    footer->addWidget(contact, 0, Qt::AlignBaseline);
    stack->addLayout(footer);

    connect(&model_, &AppModel::pageChanged, this, &SettingsView::refreshSidebar);
    // The signal reports later changes, so the page selected at start is highlighted by hand.
    refreshSidebar();
    return sidebar;
}

QWidget* SettingsView::makeDetailPane() {
    scroll_ = new DetailScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Narrower than a page (a window fitted to a small screen), it scrolls sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new PaletteBackground(SettingsColor::windowBackground);
    content->setObjectName(QStringLiteral("settingsTop"));
    pageStack_ = new QVBoxLayout(content);
    pageStack_->setContentsMargins(32, 16, 32, 32);
    pageStack_->setSpacing(22);
    // The stretch takes up the spare height below the page. showSelectedPage() inserts at index 0,
    // ahead of it, which keeps short pages at the top.
    pageStack_->addStretch(1);
    scroll_->setWidget(content);
    // These are the layout requests that lead to fitContent(). The filter compares the sender with
    // the scroll area's widget, so this content has to be the one given to setWidget().
    content->installEventFilter(scroll_);
    return scroll_;
}

void SettingsView::refreshSidebar() {
    // The cast holds because makeSidebar() fills rows_ with SidebarRowButton objects; anything
    // else stored there would break it.
    for (auto& [page, button] : rows_) static_cast<SidebarRowButton*>(button)->setSelected(page == model_.page());
}

QWidget* SettingsView::buildPage(SettingsPageID page) {
    // A registered factory is tried first, so it can also replace a built-in page. An empty
    // factory, or one that returns null, falls through to the switch.
    if (auto found = factories_.find(page); found != factories_.end() && found->second) {
        if (QWidget* built = found->second(model_)) return built;
    }
    switch (page) {
    case SettingsPageID::general: return new GeneralSettingsPage(model_, environment_);
    case SettingsPageID::appearance: return new AppearanceSettingsPage(model_, environment_.reduceTransparency);
    case SettingsPageID::players: return new MediaSettingsPage(model_, environment_);
    // Pages with neither a factory nor a case of their own still get something to show, so this
    // function does not return null.
    default: return placeholderPage(page);
    }
}

QWidget* SettingsView::placeholderPage(SettingsPageID page) {
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* stack = new SettingsPage;
    outer->addWidget(stack);
    // Two functions share this name: the inner one takes the page and returns its title text, the
    // outer one takes that text and makes the heading to add.
    stack->add(settingsPageTitle(fromView(settingsPageTitle(page))));
    // A page that belongs to no card has no app to enable and shows its heading alone.
    if (const std::optional<CornerApp> app = settingsPageCornerApp(page))
        stack->add(new AppEnableSettingsView(model_, *app));
    return holder;
}

void SettingsView::showSelectedPage() {
    // There is no old page on the first call, which comes from the constructor.
    if (page_) {
        // Later, not now: the old page may be the sender of what changed the page.
        page_->hide();
        pageStack_->removeWidget(page_);
        page_->deleteLater();
    }
    // Pages are built anew and not kept, so whatever a page holds in its own widgets is lost when
    // the user leaves it.
    page_ = buildPage(model_.page());
    // The built-in pages are created without a parent; inserting them here gives them one, and
    // with it an owner.
    pageStack_->insertWidget(0, page_);
}

void SettingsView::applyAppearance() {
    // The desktop's preference is passed along with the user's choice, and settingsWindowIsDark()
    // decides between them. A missing colour scheme gives false, meaning light.
    const bool desktopDark = environment_.colorScheme && environment_.colorScheme->prefersDark();
    SettingsAppearance::instance().setDark(settingsWindowIsDark(model_.preferences().appearance(), desktopDark));
    // Called directly as well as through darkChanged, so the palette is set even when that signal
    // does not reach this view.
    applyPalette();
}

void SettingsView::applyPalette() {
    // Standard controls and tooltips inside the window draw from this palette.
    setPalette(kitPalette(palette()));
    update();
}

}  // namespace perchlight
