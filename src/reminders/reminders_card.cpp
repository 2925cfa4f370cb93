/*
 * Lays out and paints the corner card for the selected reminder list and passes the user's actions
 * on to the controller or to callbacks set by the card's owner. A change signal from the
 * controller or the list opener leads to a full new layout from the current state and, if opening
 * a list failed, to an alert. Rows, buttons and spinners are child widgets, whereas the progress
 * line, badge, all-clear mark, message and count are painted by the card itself. Layout, painting
 * and the accessible elements work out their positions separately from the same geometry
 * functions, so they have to be changed together.
 */
#include "reminders/reminders_card.h"
#include "platform/qt_text.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_spinner.h"
#include "cards/card_style.h"
#include "cards/literal_text.h"
#include "platform/corner_drawing.h"
#include "reminders/reminder_list_open_model.h"
#include "reminders/reminder_rows_view.h"
#include "reminders/reminders_card_geometry.h"
#include "reminders/reminders_controller.h"

namespace perchlight {
namespace {

QRectF qrect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
Qt::Alignment sideAlignment(PlayerCorner corner) {
    return corner == PlayerCorner::right ? Qt::AlignRight : Qt::AlignLeft;
}

// fromRgbF takes channels from 0 to 1 and leaves alpha at 1; paintContent() sets its own alpha on
// a copy where it needs a fainter colour.
QColor opaque(const ReminderColor& color) { return QColor::fromRgbF(color.red, color.green, color.blue); }

// Measuring, placing and painting the message share this width. With a different one in any of
// them, the text would wrap into another number of lines than the height reserved for it.
constexpr double kMessageWidth = 132;
constexpr double kMessageControlHeight = 18;
// Used for the painted count and for its accessible element, so that both cover the same part of
// the bar.
constexpr double kCountWidth = 60;
// A scroll action moves the rows by 80 % of the 88-point viewport.
constexpr double kAccessibleScroll = 70.4;

QFont remindersMessageFont() { return cardFont(11, QFont::Normal); }

// The message wraps at its width where a line is too long for it (a wide
// font's "Loading your reminders…"), and its lines are as tall as its font
// draws them: a desktop's font can need a few pixels more a line.
constexpr int kMessageFlags = Qt::TextWordWrap;
// The rectangle of height 0 gives only the width to wrap at, and the result grows to the wrapped
// lines. Rounding up means that 27.3 reserves 28, so the last line is not cut.
double remindersMessageHeight(const QString& text) {
    const QFontMetricsF metrics(remindersMessageFont());
    return std::ceil(metrics.boundingRect(QRectF(0, 0, kMessageWidth, 0), kMessageFlags, text).height());
}

// A button with only a symbol has no text to read out, so the card has to name it: the warning in
// the constructor, the plus in relayout().
CardButton* symbolButton(QWidget* parent, CardSymbol symbol, double size) {
    auto* button = new CardButton(parent);
    CardButton::Look look;
    look.symbol = symbol;
    look.symbolSize = size;
    look.symbolWeight = boldSymbolWeight;
    button->setLook(look);
    return button;
}

}  // namespace

// The controller is held by reference and must outlive the card. The opener may be null and is
// tested wherever it is used. The closing relayout() places the children before any change signal
// has come.
RemindersCard::RemindersCard(RemindersController& reminders, ReminderListOpenModel* opener, UptimeClock uptime,
                             WallClock now, QWidget* parent)
    : CornerCardWidget(opaque(ReminderColor::fallback()), true, parent),
      reminders_(reminders),
      opener_(opener),
      open_(new CardButton(this)),
      rows_(new ReminderRowsView(std::move(uptime), std::move(now), this)),
      messageButton_(new CardButton(this)),
      messageSpinner_(new CardSpinner(this)),
      barSpinner_(new CardSpinner(this)),
      warning_(symbolButton(this, CardSymbol::exclamationCircle, 11)),
      plus_(symbolButton(this, CardSymbol::plus, 11)),
      menu_(makeMenuButton(QStringLiteral("Reminders options"))),
      completion_(new CardAccessibleElement(QAccessible::ProgressBar, this)),
      badge_(new CardAccessibleElement(QAccessible::StaticText, this)),
      allClear_(new CardAccessibleElement(QAccessible::Graphic, this)),
      count_(new CardAccessibleElement(QAccessible::StaticText, this)) {
    setAccessibleName(QStringLiteral("Reminders"));
    completion_->setLabel(QStringLiteral("Reminders completion"));
    allClear_->setLabel(QStringLiteral("All clear. No open reminders."));
    // The centre scrolls the rows up and down and browses the lists sideways,
    // with the rows or with the all-clear mark in it.
    CardScrollEdges edges;
    // The signs follow ReminderViewport::scroll(), where a positive distance moves towards the
    // first rows. One action covers about two and a half rows of 28 points, so some of the earlier
    // rows stay in view.
    edges.top = [this] { reminders_.scroll(kAccessibleScroll); };
    edges.bottom = [this] { reminders_.scroll(-kAccessibleScroll); };
    edges.leading = [this] { reminders_.browse(-1); };
    edges.trailing = [this] { reminders_.browse(1); };
    CardAccessibleTraits centre;
    centre.role = QAccessible::Grouping;
    centre.actions = cardScrollActions(edges, layoutDirection());
    setCardAccessibleTraits(rows_, centre);
    // The rows view is hidden while the all-clear mark shows, and its actions with it; without a
    // copy here a screen reader could not browse away from a list with nothing open.
    allClear_->setActions(centre.actions);
    rows_->setAccessibleName(QStringLiteral("Open reminders"));
    // List titles come from other programs' files: drawn as plain text only.
    open_->setPainter([this](QPainter& painter, const CardButton& button) {
        QColor ink = primary();
        if (!button.isEnabled()) ink = fadedColor(ink, 0.5);
        painter.setPen(ink);
        drawTextLine(painter, QRectF(button.rect()), button.text(), cardFont(10, QFont::DemiBold),
                     sideAlignment(corner()) | Qt::AlignVCenter);
    });
    CardButton::Look messageLook;
    messageLook.titleSize = 10;
    messageLook.background = CardButton::Background::capsule;
    messageLook.backgroundOpacity = 0.12;
    messageLook.horizontalPadding = 8;
    messageButton_->setLook(messageLook);
    warning_->setAccessibleName(QStringLiteral("Reminders needs attention"));
    menu_->setAccessibleName(QStringLiteral("Reminders options"));

    // Callbacks are tested at the click, not when connecting, so the owner can set them later or
    // leave them out.
    connect(open_, &QAbstractButton::clicked, this, [this] {
        if (openSelectedList) openSelectedList();
    });
    connect(messageButton_, &QAbstractButton::clicked, this, &RemindersCard::performMessageAction);
    connect(warning_, &QAbstractButton::clicked, this, [this] {
        if (openSettings) openSettings();
    });
    connect(plus_, &QAbstractButton::clicked, this, [this] {
        if (newReminder) newReminder();
    });
    rows_->onComplete = [this](const ReminderItem& item) { completeItem(item); };

    connect(&reminders_, &RemindersController::changed, this, &RemindersCard::refresh);
    if (opener_) connect(opener_, &ReminderListOpenModel::changed, this, &RemindersCard::refresh);
    relayout();
}

// The alert has no parent, so destroying the card would not remove it. Its destroyed handler is
// tied to the card and is disconnected by the time the deferred deletion runs.
RemindersCard::~RemindersCard() {
    if (alert_) alert_->deleteLater();
}

void RemindersCard::showEvent(QShowEvent* event) {
    reminders_.setViewportHeight(reminderViewportHeight);
    CornerCardWidget::showEvent(event);
}

// The one set of facts from which the centre, the message and its control are chosen. The values
// are positional and have to keep the order of the struct's fields: the five bools in a row could
// be swapped without a compile error.
RemindersCardState RemindersCard::state() const {
    return {reminders_.authorization(),
            !reminders_.openItems().empty(),
            !reminders_.collection().lists().empty(),
            reminders_.isLoading(),
            reminders_.isConnecting(),
            reminders_.errorMessage().has_value(),
            storeAbsence ? storeAbsence() : std::string()};
}

RemindersCentre RemindersCard::centre() const { return remindersCentre(state()); }

// The fallback colour stands in while no list is selected, so the callers need no null test.
QColor RemindersCard::listColor() const {
    const ReminderList* list = reminders_.collection().selected();
    return opaque(list ? list->color : ReminderColor::fallback());
}

QString RemindersCard::messageText() const { return qt(remindersMessageText(state())); }

// Without a selected list nothing is writable. An unset canComplete sets no limit, while a set one
// can still refuse on a writable list.
bool RemindersCard::isWritable() const {
    const ReminderList* list = reminders_.collection().selected();
    return list && list->isWritable && (!canComplete || canComplete());
}

// Asks canComplete again, because the answer the rows were given dates from the last layout and
// can have changed while the user held the ring.
void RemindersCard::completeItem(const ReminderItem& item) {
    // Refused silently when the card is not on screen or the corner is hidden.
    if (canComplete && !canComplete()) return;
    reminders_.complete(item);
}

// Works out the control from the present state, not from the title the button was given at the
// last layout, so a click does what is called for now. The last two cases show no button and have
// nothing to do.
void RemindersCard::performMessageAction() {
    switch (remindersMessageControl(state())) {
    case RemindersMessageControl::connect: reminders_.connect(); break;
    case RemindersMessageControl::openSettings:
        if (openAccessSettings) openAccessSettings();
        break;
    case RemindersMessageControl::tryAgain: reminders_.refresh(); break;
    case RemindersMessageControl::none:
    case RemindersMessageControl::spinner: break;
    }
}

void RemindersCard::refresh() {
    relayout();
    showOpenError();
}

void RemindersCard::showOpenError() {
    // One alert at a time: changes that arrive while it is open come through here again and must
    // not stack a second one.
    if (!opener_ || !opener_->error() || alert_) return;
    auto* alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Couldn\u2019t open this list"),
                                  qt(*opener_->error()), QMessageBox::Ok);
    // Keeps Qt from detecting markup in the message and drawing it as rich text.
    alert->setTextFormat(Qt::PlainText);
    // The handler below waits for the alert's destruction. Without this attribute, closing would
    // only hide the window and the error would stay set.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::NonModal);
    // Closing the alert by any means clears the error.
    connect(alert, &QObject::destroyed, this, [this] {
        if (opener_) opener_->dismissError();
    });
    alert_ = alert;
    alert->show();
}

// Collects the facts the menu depends on, has remindersMenuEntries() turn them into a tree of
// entries, and builds the Qt menu from that tree. Without a selected list canCreate stays false.
void RemindersCard::fillOwnMenu(QMenu& menu) {
    const ReminderCollection& collection = reminders_.collection();
    const ReminderList* list = collection.selected();
    RemindersMenuInputs inputs;
    inputs.canCreate = list && reminders_.canCreate(list->id);
    inputs.openerBusy = opener_ && opener_->isBusy();
    inputs.hasOpenItems = !reminders_.openItems().empty();
    // Also true for a list too short to scroll, where both values are 0.
    inputs.atSoonest = reminders_.viewport().offset >= reminders_.viewport().maximumOffset();
    if (openFolderTitle) inputs.openFolderTitle = openFolderTitle();
    // Holds nothing but the card's pointer, so it can be copied into actions that are triggered
    // after this method has returned.
    const auto perform = [this](const RemindersMenuEntry& entry) {
        switch (entry.action) {
        case RemindersMenuAction::newReminder:
            if (newReminder) newReminder();
            break;
        case RemindersMenuAction::openList:
            if (openSelectedList) openSelectedList();
            break;
        case RemindersMenuAction::selectList: reminders_.selectList(entry.listID, true); break;
        case RemindersMenuAction::nextList: reminders_.browse(1); break;
        case RemindersMenuAction::previousList: reminders_.browse(-1); break;
        case RemindersMenuAction::showSoonest: reminders_.showSoonest(); break;
        case RemindersMenuAction::refresh: reminders_.refresh(); break;
        case RemindersMenuAction::openFolder:
            if (openFolder) openFolder();
            break;
        }
    };
    // A std::function, because a lambda held in `auto` could not call itself for the submenus.
    // Capturing by reference is enough, as it runs only within this method.
    const std::function<void(QMenu&, const std::vector<RemindersMenuEntry>&)> add =
        [&](QMenu& target, const std::vector<RemindersMenuEntry>& entries) {
            for (const RemindersMenuEntry& entry : entries) {
                switch (entry.kind) {
                case RemindersMenuEntry::Kind::separator: target.addSeparator(); break;
                // Titles are plain text (list names); an ampersand is not a mnemonic.
                case RemindersMenuEntry::Kind::submenu:
                    add(*target.addMenu(literalButtonText(qt(entry.title))), entry.children);
                    break;
                case RemindersMenuEntry::Kind::action: {
                    // Both captures are copies: `perform` is a local and `entry` refers into a
                    // temporary tree, and neither exists any more when the user picks the action.
                    QAction* action = target.addAction(literalButtonText(qt(entry.title)), this,
                                                       [perform, entry] { perform(entry); });
                    action->setEnabled(entry.enabled);
                    if (entry.checked) {
                        action->setCheckable(true);
                        action->setChecked(true);
                    }
                    break;
                }
                }
            }
        };
    add(menu, remindersMenuEntries(collection, inputs));
}

// Sets places, texts and visibility from the current state without regard to what was shown
// before, so it can run after any change. The state is taken once, so that the centre, the
// message's control and the bar are chosen from the same facts.
void RemindersCard::relayout() {
    const CornerLayout layout = cornerLayout();
    const ReminderCollection& collection = reminders_.collection();
    const ReminderList* list = collection.selected();
    const RemindersCardState cardState = state();
    setTint(listColor());

    // No selection is passed on as a null list, and a missing opener counts as not busy.
    const RemindersOpenButton open = remindersOpenButton(list, opener_ && opener_->isBusy());
    open_->setText(qt(open.title));
    open_->setHelp(qt(open.help));
    open_->setEnabled(open.enabled);
    open_->setGeometry(qrect(reminderOpenButtonFrame(layout)).toRect());

    const QRectF area = qrect(reminderCentreArea(layout.shape));
    const RemindersCentre shown = remindersCentre(cardState);
    rows_->setGeometry(area.toRect());
    // Shown before the content is set, because the view animates changes only while it is visible.
    // For the other centres it keeps its last content, and hiding it stops its refresh timer.
    rows_->setVisible(shown == RemindersCentre::rows);
    if (shown == RemindersCentre::rows) {
        ReminderRowsContent content;
        content.listID = collection.selectedID();
        content.browseDirection = reminders_.browseDirection();
        content.items = reminders_.openItems();
        content.viewport = reminders_.viewport();
        content.layout = layout;
        content.accent = listColor();
        content.writable = isWritable();
        content.pendingID = reminders_.pendingCompletionID();
        content.highlightedID = highlightedID ? highlightedID() : std::nullopt;
        content.reduceMotion = reduceMotion && reduceMotion();
        content.dark = isDark();
        rows_->setContent(content);
    }

    // The message and its one control, at the area's bottom, screen-edge side.
    const bool message = shown == RemindersCentre::message;
    const RemindersMessageControl control = remindersMessageControl(cardState);
    const double textHeight = remindersMessageHeight(messageText());
    const bool hasControl = control != RemindersMessageControl::none;
    // A text 15 high with a control makes a stack of 15 + 8 + 18 = 41. The stack hangs from 7
    // above the area's bottom, so a longer text pushes its own top up and leaves the control where
    // it is.
    const double stackHeight = textHeight + (hasControl ? 8 + kMessageControlHeight : 0);
    const double side = CornerGeometry::side(layout.shape);
    // Eight points in from the screen edge: 8 in a left corner, and in a right one with a side of
    // 300, 300 - 8 - 132 = 160.
    const double stackX = layout.corner == PlayerCorner::left ? 8 : side - 8 - kMessageWidth;
    const double stackTop = area.bottom() - 7 - stackHeight;
    const double controlTop = stackTop + textHeight + 8;
    messageButton_->setText(qt(remindersMessageControlTitle(control)));
    // "Connect Reminders" is the prominent one: filled with the list colour.
    CardButton::Look messageLook = messageButton_->look();
    const bool prominent = control == RemindersMessageControl::connect;
    // The look is read back so that the size, shape and padding from the constructor are kept.
    // Both outcomes are written, as the same button serves the other controls and has to lose its
    // fill again.
    messageLook.backgroundColor = prominent ? std::optional<QColor>(listColor()) : std::nullopt;
    messageLook.backgroundOpacity = prominent ? 1 : 0.12;
    messageLook.contentColor = prominent ? std::optional<QColor>(Qt::white) : std::nullopt;
    messageButton_->setLook(messageLook);
    // Asked for after the text and look are set, so that it fits the present title. A natural
    // width of 150 is capped at 132; one of 90 starts 42 points into the stack in a right corner,
    // which lines its end up with the text.
    const double buttonWidth = std::min(kMessageWidth, messageButton_->naturalWidth());
    const double buttonX = layout.corner == PlayerCorner::left ? stackX : stackX + kMessageWidth - buttonWidth;
    messageButton_->setGeometry(QRectF(buttonX, controlTop, buttonWidth, kMessageControlHeight).toRect());
    // The button and the spinner share one place, and these conditions keep them from showing
    // together.
    messageButton_->setVisible(message && hasControl && control != RemindersMessageControl::spinner);
    const double spinnerX = layout.corner == PlayerCorner::left ? stackX : stackX + kMessageWidth - 16;
    // One point down centres the 16-point spinner in the control's height of 18.
    messageSpinner_->setGeometry(QRectF(spinnerX, controlTop + 1, 16, 16).toRect());
    messageSpinner_->setColor(secondary());
    messageSpinner_->setVisible(message && control == RemindersMessageControl::spinner);

    // The bar: count, space, status, plus, options; the same order in both corners.
    const RemindersBar bar =
        remindersBar(cardState, collection, reminders_.errorMessage(), list && reminders_.canCreate(list->id));
    const QRectF barFrame = qrect(reminderBottomBarFrame(layout));
    // `end` is the right edge of the room still free and moves left past each control by its 20
    // points and a gap of 5. With a bar ending at 200 the options take 180 to 200, the plus 155 to
    // 175, and the status ends at 150.
    double end = barFrame.right();
    menu_->setGeometry(QRectF(end - 20, barFrame.top(), 20, 18).toRect());
    end -= 25;
    plus_->setVisible(bar.showsNewButton);
    plus_->setEnabled(bar.newEnabled);
    plus_->setHelp(qt(bar.newHelp));
    plus_->setAccessibleName(qt(bar.newAccessibleName));
    // A hidden plus takes no room, so the status moves up to the options button.
    if (bar.showsNewButton) {
        plus_->setGeometry(QRectF(end - 20, barFrame.top(), 20, 18).toRect());
        end -= 25;
    }
    barSpinner_->setColor(secondary());
    // The spinner and the warning end at the same edge; bar.status holds one value, so at most one
    // of them shows.
    barSpinner_->setGeometry(QRectF(end - 12, barFrame.top() + 3, 12, 12).toRect());
    barSpinner_->setVisible(bar.status == RemindersBar::Status::spinner);
    warning_->setGeometry(QRectF(end - 18, barFrame.top(), 18, 18).toRect());
    warning_->setVisible(bar.status == RemindersBar::Status::warning);
    warning_->setHelp(qt(bar.warningHelp));
    warning_->setAccessibleName(QStringLiteral("Reminders needs attention"));
    CardButton::Look warningLook = warning_->look();
    warningLook.contentOpacity = 1;
    warning_->setLook(warningLook);

    placeElements(cardState);
    // Moving the children does not redraw what paintContent() draws, so the card asks for its own
    // repaint.
    update();
}

// The painting and the accessible element both take the badge's box from here. The box sits
// against the screen-edge side of a wider frame around the given centre: with a centre of 60 and a
// frame of 100, a badge 40 wide starts at 10 in a left corner and at 70 in a right one.
std::optional<QRectF> RemindersCard::badgeBox() const {
    const auto badge = remindersBadge(reminders_.collection());
    if (!badge) return std::nullopt;
    const CornerLayout layout = cornerLayout();
    const QFont font = cardFont(8, QFont::DemiBold, CardFontDesign::rounded);
    // Six points are added at either end and three above and below. The font has to be the one
    // paintContent() draws the text with, or the capsule would not fit it.
    const double width = QFontMetricsF(font).horizontalAdvance(qt(badge->text)) + 12;
    const double height = QFontMetricsF(font).height() + 6;
    const Point center = reminderBadgeCenter(badge->text, layout);
    const double frame = reminderBadgeFrameWidth(layout.shape);
    const double x = layout.corner == PlayerCorner::left ? center.x - frame / 2 : center.x + frame / 2 - width;
    return QRectF(x, center.y - height / 2, width, height);
}

// Gives screen readers something to find where the card only paints. An element without a
// counterpart in the present state is hidden and keeps its old place and label.
void RemindersCard::placeElements(const RemindersCardState& cardState) {
    const CornerLayout layout = cornerLayout();
    const ReminderCollection& collection = reminders_.collection();
    const double side = CornerGeometry::side(layout.shape);
    const QString complete = qt(remindersCompletionText(collection.completedCount(), collection.totalCount()));

    // The box spans the whole edge, not just the completed part, so the element keeps its size
    // when nothing is done yet.
    completion_->setGeometry(
        CornerProgressEdge{layout.corner, layout.shape, 0}.path(QRectF(0, 0, side, side)).boundingRect().toRect());
    completion_->setValue(complete);

    const auto badge = remindersBadge(collection);
    badge_->setVisible(badge.has_value());
    if (badge) {
        // badgeBox() asks for the same badge of the same collection, so it holds a value here.
        // toAlignedRect() rounds outwards, so the element covers the whole capsule.
        badge_->setGeometry(badgeBox()->toAlignedRect());
        badge_->setLabel(qt(badge->accessibleName));
    }

    const bool allClear = remindersCentre(cardState) == RemindersCentre::allClear;
    allClear_->setVisible(allClear);
    if (allClear) {
        const Point center = reminderAllClearCenter(layout);
        const double top = qrect(reminderCentreArea(layout.shape)).top();
        // The centre's y counts from the top of the area, its x from the card's left edge. An area
        // top of 40 and a y of 30 put the mark between 56 and 84.
        allClear_->setGeometry(QRectF(center.x - 14, top + center.y - 14, 28, 28).toRect());
    }

    const bool counts = cardState.authorization == ReminderAuthorization::authorized;
    count_->setVisible(counts);
    if (counts) {
        const QRectF bar = qrect(reminderBottomBarFrame(layout));
        count_->setGeometry(QRectF(bar.left(), bar.top(), kCountWidth, bar.height()).toRect());
        count_->setLabel(complete);
    }
}

void RemindersCard::paintContent(QPainter& painter) {
    const CornerLayout layout = cornerLayout();
    const double side = CornerGeometry::side(layout.shape);
    const QRectF square(0, 0, side, side);
    const ReminderCollection& collection = reminders_.collection();
    const QColor color = listColor();

    // The progress line along the inner edge.
    const CornerProgressEdge edge{layout.corner, layout.shape, 0};
    painter.strokePath(edge.path(square), QPen(primary(0.08), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const double progress = collection.progress();
    // A round cap can leave a dot even on a line without length, so nothing is drawn at 0.
    if (progress > 0) {
        QColor fill = color;
        fill.setAlphaF(0.8);
        painter.strokePath(edge.path(square, 0, progress), QPen(fill, 2, Qt::SolidLine, Qt::RoundCap));
    }

    // The list badge, hugging the screen-edge side.
    if (const auto capsule = badgeBox()) {
        // Half the height as the radius makes both ends full half circles, whatever height the
        // font gives.
        const double radius = capsule->height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary(0.06));
        painter.drawRoundedRect(*capsule, radius, radius);
        painter.setPen(primary());
        drawTextLine(painter, *capsule, qt(remindersBadge(collection)->text),
                     cardFont(8, QFont::DemiBold, CardFontDesign::rounded), Qt::AlignCenter);
    }

    const QRectF area = qrect(reminderCentreArea(layout.shape));
    const RemindersCardState cardState = state();
    switch (remindersCentre(cardState)) {
    // The rows view paints itself as a child widget on top of the card.
    case RemindersCentre::rows: break;
    case RemindersCentre::allClear: {
        const Point center = reminderAllClearCenter(layout);
        const QRectF mark(center.x - 14, area.top() + center.y - 14, 28, 28);
        QColor ink = color;
        ink.setAlphaF(0.75);
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The stroke reaches 0.75 beyond its path, so the inset of 1 keeps it inside the mark's
        // box.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        QPainterPath check;
        // The points are fractions of the box: at 28 points the tick starts near (7.6, 14.3),
        // turns at (12.3, 19.3) and ends at (21, 9).
        check.moveTo(mark.left() + 0.27 * mark.width(), mark.top() + 0.51 * mark.height());
        check.lineTo(mark.left() + 0.44 * mark.width(), mark.top() + 0.69 * mark.height());
        check.lineTo(mark.left() + 0.75 * mark.width(), mark.top() + 0.32 * mark.height());
        painter.drawPath(check);
        break;
    }
    case RemindersCentre::message: {
        const RemindersMessageControl control = remindersMessageControl(cardState);
        const QString text = messageText();
        const double textHeight = remindersMessageHeight(text);
        // Repeats the stack's formula from relayout(), which places the button and spinner; if
        // only one of them changed, the text and its control would drift apart.
        const double stackHeight =
            textHeight + (control != RemindersMessageControl::none ? 8 + kMessageControlHeight : 0);
        const double x = layout.corner == PlayerCorner::left ? 8 : side - 8 - kMessageWidth;
        // Only the text's own height, so the room below it stays free for the control.
        const QRectF box(x, area.bottom() - 7 - stackHeight, kMessageWidth, textHeight);
        painter.setPen(secondary());
        painter.setFont(remindersMessageFont());
        painter.drawText(box, static_cast<int>(sideAlignment(layout.corner) | Qt::AlignVCenter) | kMessageFlags, text);
        break;
    }
    }

    // The bar's count, at its start in both corners.
    const RemindersBar bar = remindersBar(cardState, collection, reminders_.errorMessage(), false);
    // Only the count is read from this bar. Whether a reminder can be created matters for the plus
    // button, which relayout() handles with a bar of its own.
    if (bar.countText) {
        const QRectF barFrame = qrect(reminderBottomBarFrame(layout));
        painter.setPen(secondary());
        drawTextLine(painter, QRectF(barFrame.left(), barFrame.top(), kCountWidth, barFrame.height()),
                     qt(*bar.countText), cardFont(9, QFont::Normal, CardFontDesign::monospaced),
                     Qt::AlignLeft | Qt::AlignVCenter);
    }
}

}  // namespace perchlight
