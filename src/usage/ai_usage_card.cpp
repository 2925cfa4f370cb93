/*
 * Shows one provider account's usage in a screen corner, partly through child widgets and partly
 * by painting on the card itself. A change in the service arrives in serviceChanged, which starts
 * a transition if another page is now shown and then calls relayout; a timer calls relayout as
 * well while the card is visible. relayout places the widgets, updates the accessible elements,
 * keeps a copy of the page and asks for a repaint. paintContent then reads the service again.
 * serviceChanged has to take the kept page before relayout replaces it, or the old page could not
 * fade out.
 */
#include "usage/ai_usage_card.h"
#include "platform/qt_text.h"

#include <cmath>

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_motion.h"
#include "cards/card_spinner.h"
#include "cards/card_style.h"
#include "cards/literal_text.h"
#include "platform/corner_drawing.h"
#include "usage/ai_usage_card_layout.h"
#include "usage/ai_usage_service.h"

namespace perchlight {

namespace {

QRectF qrect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Text lines up with the screen side the card sits on, so a right-hand card is right-aligned.
Qt::Alignment edgeAlignment(PlayerCorner corner) {
    return corner == PlayerCorner::right ? Qt::AlignRight : Qt::AlignLeft;
}

constexpr double timelineSeconds = 30;
constexpr double slideDistance = 40;
constexpr int accountSpringMilliseconds = 450;  // the spring has settled by then

}  // namespace

// The base class is built before the members, so its tint comes from the parameter service; the
// member service_ is not bound yet at that point.
AIUsageCard::AIUsageCard(AIUsageService& service, QWidget* parent)
    : CornerCardWidget(providerAccent(service.selection().provider), true, parent),
      service_(service),
      providerButton_(new CardButton(this)),
      emptyButton_(new CardButton(this)),
      menuButton_(makeMenuButton(QStringLiteral("AI Usage options"))),
      edge_(new CardAccessibleElement(QAccessible::ProgressBar, this)),
      badge_(new CardAccessibleElement(QAccessible::StaticText, this)),
      account_(new CardAccessibleElement(QAccessible::StaticText, this)),
      firstWindow_(new CardAccessibleElement(QAccessible::StaticText, this)),
      secondWindow_(new CardAccessibleElement(QAccessible::StaticText, this)),
      status_(new CardAccessibleElement(QAccessible::StaticText, this)),
      spinner_(new CardSpinner(this)),
      timeline_(new QTimer(this)),
      transition_(new QVariantAnimation(this)) {
    setAccessibleName(QStringLiteral("AI Usage"));
    // Sideways browses the providers, up and down the provider's accounts.
    CardScrollEdges edges;
    edges.top = [this] { service_.browseAccounts(1); };
    edges.bottom = [this] { service_.browseAccounts(-1); };
    edges.leading = [this] { service_.browseProviders(-1); };
    edges.trailing = [this] { service_.browseProviders(1); };
    setCardScrollActions(this, edges);
    providerButton_->setHelp(QStringLiteral("Manage AI Usage accounts"));
    // The provider name is read at each paint, so a new selection needs only a repaint here. The
    // accessible name is a stored copy, which relayout sets again.
    providerButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        painter.setPen(primary());
        drawTextLine(painter, QRectF(button.rect()), providerText(),
                     cardFont(15, QFont::DemiBold, CardFontDesign::rounded),
                     edgeAlignment(corner()) | Qt::AlignVCenter);
    });
    emptyButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        const AIUsageCardFacts shown = facts();
        const QRectF box(button.rect());
        const Qt::Alignment align = edgeAlignment(corner());
        painter.setPen(primary());
        const QFont headline = fittedFont(cardFont(13, QFont::Medium), qt(cardHeadline(shown)), box.width(), 0.8);
        const QFont hint = cardFont(10, QFont::Normal);
        const QStringList hintLines = wrapTextLines(qt(cardHint(shown)), hint, box.width(), 2);
        // The block is a 16-high headline, a gap of 5 and 13 per hint line, centred in the button.
        // Two hint lines make 47, so in the 48-high button the headline starts at 0.5; one line
        // makes 34 and starts at 7.
        const double total = 16 + 5 + 13 * hintLines.size();
        double y = box.center().y() - total / 2;
        drawTextLine(painter, QRectF(box.left(), y, box.width(), 16), qt(cardHeadline(shown)), headline,
                     align | Qt::AlignVCenter);
        y += 21;
        painter.setPen(secondary());
        for (const QString& line : hintLines) {
            drawTextLine(painter, QRectF(box.left(), y, box.width(), 13), line, hint, align | Qt::AlignVCenter);
            y += 13;
        }
    });
    // The callback is tested at the click, because the owner may assign it after construction and
    // calling an empty std::function throws.
    const auto openPage = [this] {
        if (openSettings) openSettings();
    };
    connect(providerButton_, &QAbstractButton::clicked, this, openPage);
    connect(emptyButton_, &QAbstractButton::clicked, this, openPage);

    // Reset countdowns and the reading's age move on between the service's reads.
    timeline_->setInterval(static_cast<int>(timelineSeconds * 1000));
    connect(timeline_, &QTimer::timeout, this, [this] { relayout(); });

    // The animation only carries progress from 0 to 1. Duration and curve are set in
    // serviceChanged for each change, and paintContent turns the progress into opacity and offset.
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    connect(transition_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    connect(&service_, &AIUsageService::changed, this, &AIUsageCard::serviceChanged);
    // Starting with the current page's id keeps the first changed signal from being taken for a
    // page change when the selection is still the same. The relayout that follows also fills
    // drawnPage_, so the first real change has a page to fade out.
    const auto shown = service_.selected();
    pageID_ = shown ? shown->id.text() : toString(service_.selection().provider);
    relayout();
}

Date AIUsageCard::now() const { return service_.now(); }

AIUsageCardFacts AIUsageCard::facts() const {
    AIUsageCardFacts facts;
    facts.provider = service_.selection().provider;
    facts.account = service_.selected();
    facts.reading = service_.snapshot();
    facts.error = service_.error();
    facts.loading = service_.isLoading();
    facts.accountIndex = service_.accountIndex();
    facts.providerAccountCount = service_.providerAccounts().size();
    return facts;
}

// Empty both when there is no reading and when the reading has no current windows. Callers treat
// the two alike: the empty-state button appears and no window or usage edge is drawn.
std::vector<AIUsageWindow> AIUsageCard::windows() const {
    const auto reading = service_.snapshot();
    return reading ? reading->currentWindows(now()) : std::vector<AIUsageWindow>{};
}

QString AIUsageCard::providerText() const { return qt(providerName(service_.selection().provider)); }
QString AIUsageCard::accountText() const { return qt(cardAccountText(facts())); }
QString AIUsageCard::badgeText() const {
    return qt(providerBadgeText(service_.providerIndex(), service_.providers().size()));
}
QString AIUsageCard::statusText() const { return qt(cardStatusText(facts(), now())); }

// Gives three texts per window for at most two windows. Two windows make six texts, one makes
// three plus the line paintPage draws in the second place, and none gives an empty list.
QStringList AIUsageCard::windowTexts() const {
    QStringList texts;
    const auto shown = windows();
    for (std::size_t i = 0; i < shown.size() && i < 2; ++i)
        texts << qt(shown[i].title) << qt(usedLineText(shown[i])) << qt(resetLineText(shown[i], now()));
    if (shown.size() == 1) texts << QStringLiteral("More details in Settings");
    return texts;
}

// No value means there is no window and the edge share is not stroked at all, which differs from a
// window at 0. Shares are held to the edge's length: 45 percent gives 0.45, and 130 gives 1.0.
std::optional<double> AIUsageCard::edgeFraction() const {
    const auto shown = windows();
    if (shown.empty()) return std::nullopt;
    return std::clamp(shown.front().usedPercent / 100, 0.0, 1.0);
}

double AIUsageCard::edgeOpacity() const {
    const auto reading = service_.snapshot();
    // Without a reading the test is false and the opacity is that of a fresh one; it is not used
    // then, since edgeFraction has no value.
    return usageEdgeOpacity(reading && reading->isStale(now()));
}

bool AIUsageCard::timelineRunning() const { return timeline_->isActive(); }

// Runs on every change in the service, but only a different id starts a transition; new figures
// for the same account just go through relayout. Without an account the provider's name serves as
// the id, so moving between two providers that have no accounts still counts as a change.
void AIUsageCard::serviceChanged() {
    setTint(providerAccent(service_.selection().provider));
    const auto shown = service_.selected();
    const std::string id = shown ? shown->id.text() : toString(service_.selection().provider);
    if (id != pageID_) {
        pageID_ = id;
        // The service already holds the new selection here, so the copy from the last relayout is
        // the only source for the old page.
        outgoing_ = drawnPage_;
        const bool reduce = reduceMotion && reduceMotion();
        const int direction = service_.browseDirection();
        // Both offsets are cleared first, so that a sideways slide followed by an upward one does
        // not become diagonal. They stay 0 under reduced motion or without a browse direction,
        // which leaves a plain cross-fade.
        slideX_ = slideY_ = 0;
        if (!reduce && direction != 0) {
            const int d = direction > 0 ? static_cast<int>(slideDistance) : -static_cast<int>(slideDistance);
            (service_.browsingAccounts() ? slideY_ : slideX_) = d;
        }
        // Starting an animation that is already running does nothing, so a change during a
        // transition must stop it first to begin again from 0.
        transition_->stop();
        // An account settles on a spring (0.32 s, damping 0.9), a provider
        // eases in and out over 0.2 s; under reduce motion a short ease-out.
        transition_->setDuration(reduce ? 120 : (service_.browsingAccounts() ? accountSpringMilliseconds : 200));
        // The spring curve gets the same length as the duration above, through one constant; the
        // two have to stay equal for the curve to fit its time.
        transition_->setEasingCurve(reduce ? cardEaseOut()
                                    : service_.browsingAccounts()
                                        ? cardSpringCurve<320, 900, accountSpringMilliseconds>()
                                        : cardEaseInOut());
        transition_->start();
    }
    relayout();
}

// Safe to repeat at any time, as it derives everything from the corner layout and the service. The
// part table gives centres and widths, while the heights are chosen here and must agree with those
// used for painting.
void AIUsageCard::relayout() {
    const CornerLayout layout = cornerLayout();
    const auto place = [&](QWidget* widget, AIUsageCardPart part, double height) {
        widget->setGeometry(qrect(aiUsageCardPart(part, layout).frame(height)).toRect());
    };
    place(providerButton_, AIUsageCardPart::providerName, 20);
    place(emptyButton_, AIUsageCardPart::emptyState, 48);
    // The button covers the area of the window blocks. The two do not collide because paintPage
    // stops after the account line when there are no windows.
    emptyButton_->setVisible(windows().empty());
    const AIUsageCardFacts shown = facts();
    // An error takes the hint's place in the help text; the painted lines still come from
    // cardHeadline and cardHint.
    emptyButton_->setHelp(qt(shown.error ? *shown.error : cardHint(shown)));
    emptyButton_->setAccessibleName(qt(cardHeadline(shown)));
    providerButton_->setAccessibleName(providerText());
    // The options button ends the status row at the edge away from the screen side.
    const Rect row = aiUsageCardPart(AIUsageCardPart::statusRow, layout).frame(18);
    const double x = layout.corner == PlayerCorner::right ? row.x : row.x + row.width - 20;
    menuButton_->setGeometry(QRectF(x, row.y, 20, 18).toRect());
    describeDrawnParts();
    update();
}

QRectF AIUsageCard::badgeBox() const {
    const CornerLayout layout = cornerLayout();
    const QFont badgeFont = cardFont(8, QFont::DemiBold, CardFontDesign::rounded);
    // The 12 extra points leave 6 on each side of the text.
    const double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badgeText()) + 12;
    const Point badgeCenter = aiUsageBadgeCenter(badgeText().toStdString(), layout);
    const double frameWidth = layout.shape == CornerShapeStyle::rounded ? 184 : 208;
    // The badge sits at the screen-side end of a frame centred on badgeCenter. For the rounded
    // shape on the left it starts at 100 - 92 = 8; on the right it ends at 100 + 92 = 192, so a
    // badge 32 wide starts at 160.
    const double left = layout.corner == PlayerCorner::right ? badgeCenter.x + frameWidth / 2 - badgeWidth
                                                             : badgeCenter.x - frameWidth / 2;
    return {left, badgeCenter.y - 7, badgeWidth, 14};
}

// Painted parts have no widget of their own, so these elements stand in for them for assistive
// technology. Their frames repeat the ones used in the paint methods; a part moved there has to
// move here too.
void AIUsageCard::describeDrawnParts() {
    const CornerLayout layout = cornerLayout();
    const double side = CornerGeometry::side(layout.shape);
    const auto shown = windows();

    // The usage edge reads as its window's share, cut to a whole percent.
    edge_->setVisible(!shown.empty());
    edge_->setGeometry(
        CornerProgressEdge{layout.corner, layout.shape, 0}.path(QRectF(0, 0, side, side)).boundingRect().toRect());
    if (!shown.empty()) {
        edge_->setLabel(qt(shown.front().title + " usage"));
        // The cast drops the fraction, so 62.9 reads as 62. The number is not limited to 100 as
        // the drawn edge is: 130 is read as 130 while the line ends at full length.
        edge_->setValue(qt(std::to_string(static_cast<long long>(shown.front().usedPercent)) + " percent used"));
    }

    badge_->setGeometry(badgeBox().toAlignedRect());
    // The provider index counts from 0, so index 0 of two providers reads "Provider 1 of 2".
    badge_->setLabel(qt("Provider " + std::to_string(service_.providerIndex() + 1) + " of " +
                        std::to_string(service_.providers().size())));

    // The signed-in person, else the line itself.
    account_->setGeometry(qrect(aiUsageCardPart(AIUsageCardPart::accountLine, layout).frame(14)).toRect());
    account_->setLabel(accountText());
    const auto reading = service_.snapshot();
    account_->setHelp(reading ? qt(reading->identity) : accountText());

    // Each window block is one element: its title, share and reset line.
    const auto describeWindow = [&](CardAccessibleElement* element, std::size_t index, AIUsageCardPart part) {
        element->setVisible(shown.size() > index);
        // This return must come before the indexing below, which would otherwise read past the end
        // of the windows.
        if (shown.size() <= index) return;
        element->setGeometry(qrect(aiUsageCardPart(part, layout).frame(34)).toRect());
        element->setLabel(qt(shown[index].title) + QStringLiteral(", ") + qt(usedLineText(shown[index])) +
                          QStringLiteral(", ") + qt(resetLineText(shown[index], now())));
    };
    describeWindow(firstWindow_, 0, AIUsageCardPart::firstWindow);
    describeWindow(secondWindow_, 1, AIUsageCardPart::secondLine);

    const QString status = statusText();
    status_->setVisible(!status.isEmpty());
    status_->setGeometry(qrect(aiUsageCardPart(AIUsageCardPart::statusRow, layout).frame(18)).toRect());
    status_->setLabel(status);

    // Kept for the next page change, when serviceChanged moves it to outgoing_. Each relayout
    // refreshes it, so the page that leaves carries its latest figures.
    drawnPage_ = shownPage();
    // The status row's busy mark turns while the shown account is read.
    const Rect row = aiUsageCardPart(AIUsageCardPart::statusRow, layout).frame(18);
    // The mark sits beside the options button: 20 for the button and a gap of 6 give 26 on the
    // right-hand card. On the left-hand card its own width of 12 is added, giving 38 from the
    // row's end.
    const double spinnerX = layout.corner == PlayerCorner::right ? row.x + 26 : row.x + row.width - 38;
    spinner_->setGeometry(QRectF(spinnerX, row.y + 3, 12, 12).toRect());
    spinner_->setColor(secondary());
    spinner_->setVisible(service_.isLoading());
}

// Each provider gets a submenu, even one without accounts. The enabled state of the refresh item
// is settled when the menu is filled and does not follow later changes.
void AIUsageCard::fillOwnMenu(QMenu& menu) {
    const auto accounts = service_.accounts();
    for (const AIProvider provider : service_.providers()) {
        QMenu* submenu = menu.addMenu(qt(providerName(provider)));
        for (const AIUsageAccount& account : accounts) {
            if (account.provider != provider) continue;
            // The account is captured by value because the local list is gone by the time an item
            // is chosen.
            submenu->addAction(literalButtonText(qt(account.label)), this,
                               [this, account] { service_.select(account); });
        }
    }
    menu.addSeparator();
    QAction* refresh = menu.addAction(QStringLiteral("Refresh usage"), this, [this] { service_.refresh(); });
    refresh->setEnabled(service_.selected().has_value() && !service_.isLoading());
    // Fixed while the menu is filled, so the dashboard item opens the page of the provider shown
    // then, even if the selection changes while the menu is open.
    const AIProvider provider = service_.selection().provider;
    menu.addAction(QStringLiteral("Open usage dashboard"), this, [this, provider] {
        if (openURL) openURL(dashboardURL(provider));
    });
    menu.addSeparator();
}

// Only the account line and window blocks slide and fade. The edge, badge and status row are
// painted in place with the new state at once, and the provider name and empty state are child
// widgets that paint themselves.
void AIUsageCard::paintContent(QPainter& painter) {
    const CornerLayout layout = cornerLayout();
    const double side = CornerGeometry::side(layout.shape);
    const QRectF square(0, 0, side, side);
    const QColor accent = providerAccent(service_.selection().provider);
    const Qt::Alignment align = edgeAlignment(layout.corner);

    // Edge track, then the first window's share in the accent.
    const CornerProgressEdge edge{layout.corner, layout.shape, 0};
    painter.strokePath(edge.path(square), QPen(primary(0.08), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    if (const auto fraction = edgeFraction()) {
        QColor line = accent;
        line.setAlphaF(static_cast<float>(edgeOpacity()));
        painter.strokePath(edge.path(square, 0, *fraction), QPen(line, 2, Qt::SolidLine, Qt::RoundCap));
    }

    // The provider badge.
    const QRectF badgeBox = this->badgeBox();
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(0.06));
    painter.drawRoundedRect(badgeBox, 7, 7);
    painter.setPen(secondary());
    drawTextLine(painter, badgeBox, badgeText(), cardFont(8, QFont::DemiBold, CardFontDesign::rounded),
                 Qt::AlignCenter);

    // On a change of the shown account the old page fades out towards -d
    // while the new one comes in from d.
    const bool moving = transition_->state() == QAbstractAnimation::Running;
    // At rest t is 1, which gives full opacity and no offset, so the same code below draws the
    // still page.
    const double t = moving ? transition_->currentValue().toDouble() : 1.0;
    // outgoing_ keeps its value after the transition ends; the moving test is what stops it from
    // being drawn again.
    if (moving && outgoing_) {
        painter.save();
        // Opacity is clamped but the offsets are not, so a spring that runs past its end can carry
        // the page slightly beyond its place. With an offset of 40 and t at 1.02, the new page
        // stands at -0.8 and is fully opaque.
        painter.setOpacity(std::clamp(1 - t, 0.0, 1.0));
        painter.translate(-slideX_ * t, -slideY_ * t);
        // The old page keeps its own texts and windows but is drawn in the accent of the provider
        // now selected.
        paintPage(painter, *outgoing_, accent);
        painter.restore();
    }
    painter.save();
    painter.setOpacity(std::clamp(t, 0.0, 1.0));
    painter.translate(slideX_ * (1 - t), slideY_ * (1 - t));
    paintPage(painter, shownPage(), accent);
    painter.restore();

    // Status row: the status text, then a small busy mark while the shown account is read.
    const Rect row = aiUsageCardPart(AIUsageCardPart::statusRow, layout).frame(18);
    const double textLeft = layout.corner == PlayerCorner::right ? row.x + 26 : row.x;
    // 26 is kept free for the options button and its gap, and 18 more for the 12-wide busy mark
    // and its gap while loading. A row 100 wide then leaves 56 for the text. On the right-hand
    // card the box also starts 18 further in, so it still ends at the row's edge.
    const double textWidth = row.width - 26 - (service_.isLoading() ? 18 : 0);
    const QFont statusFont = cardFont(9, QFont::Medium);
    painter.setPen(secondary());
    const QRectF statusBox(layout.corner == PlayerCorner::right ? textLeft + (service_.isLoading() ? 18 : 0) : textLeft,
                           row.y, textWidth, row.height);
    painter.setFont(statusFont);
    painter.drawText(statusBox, align | Qt::AlignVCenter,
                     QFontMetricsF(statusFont).elidedText(statusText(), Qt::ElideMiddle, textWidth));
}

AIUsageCard::Page AIUsageCard::shownPage() const { return {accountText(), windows()}; }

// Takes its account text and windows from the page argument and not from the service, which lets
// one method draw both the leaving copy and the current page.
void AIUsageCard::paintPage(QPainter& painter, const Page& page, QColor accent) {
    const CornerLayout layout = cornerLayout();
    const Qt::Alignment align = edgeAlignment(layout.corner);
    const Rect account = aiUsageCardPart(AIUsageCardPart::accountLine, layout).frame(14);
    painter.setPen(secondary());
    const QFont accountFont = cardFont(10, QFont::Medium);
    painter.drawText(qrect(account), align | Qt::AlignVCenter,
                     QFontMetricsF(accountFont).elidedText(page.account, Qt::ElideMiddle, account.width));
    if (page.windows.empty()) return;
    paintWindow(painter, page.windows[0], aiUsageCardPart(AIUsageCardPart::firstWindow, layout).frame(34), accent);
    const Rect second = aiUsageCardPart(AIUsageCardPart::secondLine, layout).frame(34);
    if (page.windows.size() >= 2) {
        paintWindow(painter, page.windows[1], second, accent);
    } else {
        // Exactly one window is left here, since an empty page has already returned.
        painter.setPen(secondary());
        drawTextLine(painter, qrect(second), QStringLiteral("More details in Settings"), cardFont(9, QFont::Normal),
                     align | Qt::AlignVCenter);
    }
}

// Fills a block 34 high: the title line at 0 to 12, the bar at 15 to 18 and the reset line at 21
// to 32. The title stays left and the share right in both corners; only the reset line follows the
// corner.
void AIUsageCard::paintWindow(QPainter& painter, const AIUsageWindow& window, const Rect& frame, QColor accent) {
    const Qt::Alignment align = edgeAlignment(cornerLayout().corner);
    const QRectF box = qrect(frame).adjusted(8, 0, -8, 0);
    const QFont head = cardFont(10, QFont::DemiBold);
    painter.setPen(primary());
    drawTextLine(painter, QRectF(box.left(), box.top(), box.width(), 12), qt(window.title), head,
                 Qt::AlignLeft | Qt::AlignVCenter);
    drawTextLine(painter, QRectF(box.left(), box.top(), box.width(), 12), qt(usedLineText(window)), head,
                 Qt::AlignRight | Qt::AlignVCenter);
    const QRectF bar(box.left(), box.top() + 15, box.width(), 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(0.08));
    painter.drawRoundedRect(bar, 1.5, 1.5);
    painter.setBrush(accent);
    // The fill is clamped so that it cannot leave its track. In the first block, 108 wide less 8
    // on each side, 50 percent fills 46 of 92.
    painter.drawRoundedRect(
        QRectF(bar.left(), bar.top(), bar.width() * std::clamp(window.usedPercent / 100, 0.0, 1.0), 3), 1.5, 1.5);
    painter.setPen(secondary());
    drawTextLine(painter, QRectF(box.left(), box.top() + 21, box.width(), 11), qt(resetLineText(window, now())),
                 cardFont(8, QFont::Normal), align | Qt::AlignVCenter);
}

// The timer runs only while the card is visible. The service's signal is not tied to visibility,
// so a hidden card still follows changes of account.
void AIUsageCard::showEvent(QShowEvent* event) {
    timeline_->start();
    CornerCardWidget::showEvent(event);
}

void AIUsageCard::hideEvent(QHideEvent* event) {
    timeline_->stop();
    CornerCardWidget::hideEvent(event);
}

}  // namespace perchlight
