#include "agents/agents_card.h"
#include "platform/qt_text.h"

#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_view.h"
#include "agents/agent_details_view.h"
#include "agents/agent_popover.h"
#include "agents/agents_card_texts.h"
#include "agents/agents_edge_light.h"
#include "agents/agents_service.h"
#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_geometry.h"
#include "cards/card_paint_areas.h"
#include "cards/card_scene_item.h"
#include "cards/card_style.h"
#include "cards/literal_text.h"
#include "platform/corner_drawing.h"
#include "platform/progress_stretch.h"

namespace perchlight {

namespace {

Qt::Alignment nearSide(PlayerCorner corner) { return corner == PlayerCorner::right ? Qt::AlignRight : Qt::AlignLeft; }

// Around a stretch of the edge: half the 2-point pen, its round cap and antialiasing.
constexpr double edgeLightReach = 3;

}  // namespace

AgentsCard::AgentsCard(AgentsService& service, QWidget* parent)
    : CornerCardWidget(QColor(), false, parent),
      service_(service),
      peekButton_(new CardButton(this)),
      mainButton_(new CardButton(this)),
      machineButton_(new CardButton(this)),
      detailsButton_(new CardButton(this)),
      spaceButton_(new CardButton(this)),
      menuButton_(makeMenuButton(QStringLiteral("Agents options"))),
      indexElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      emptyElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      edgeTimer_(new QTimer(this)),
      pageTransition_(new QVariantAnimation(this)) {
    setAccessibleName(QStringLiteral("Agents"));
    // Up and down scroll the output peek, sideways browses the agents.
    CardScrollEdges edges;
    edges.top = [this] { service_.scroll(30); };
    edges.bottom = [this] { service_.scroll(-30); };
    edges.leading = [this] { service_.browse(-1); };
    edges.trailing = [this] { service_.browse(1); };
    setCardScrollActions(this, edges);
    // The peek is drawn with its page (it slides with it); the button takes its clicks.
    peekButton_->makeHitArea();
    mainButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        painter.setPen(primary());
        drawTextLine(painter, QRectF(button.rect()), qt(AgentsCardTexts::mainButtonText(shownAgent())),
                     cardFont(10, QFont::Medium), Qt::AlignCenter);
    });
    machineButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        painter.setPen(secondary());
        drawTextLine(painter, QRectF(button.rect()), machineText(), cardFont(9, QFont::Medium),
                     Qt::AlignLeft | Qt::AlignVCenter);
    });
    // The space, name and state are drawn with the page; this button only takes their clicks.
    detailsButton_->makeHitArea();
    detailsButton_->setHelp(QString::fromUtf8(agentDetailsHelp));
    detailsButton_->setAccessibleDescription(QString::fromUtf8(agentDetailsHint));
    connect(detailsButton_, &QAbstractButton::clicked, this, [this] { presentDetails(detailsButton_); });
    // The space label names its space when hovered and read out.
    spaceButton_->makeHitArea();
    spaceButton_->setAccessibleDescription(QString::fromUtf8(agentDetailsHint));
    connect(spaceButton_, &QAbstractButton::clicked, this, [this] { presentDetails(spaceButton_); });
    connect(machineButton_, &QAbstractButton::clicked, this, [this] { presentDetails(machineButton_); });
    const auto conversation = [this] { presentConversation(); };
    connect(peekButton_, &QAbstractButton::clicked, this, conversation);
    connect(mainButton_, &QAbstractButton::clicked, this, [this, conversation] {
        if (showsAgent()) conversation();
        else if (openSettings) openSettings();
    });

    // Each tick waits for the next step of the run, as the clock puts it.
    edgeTimer_->setSingleShot(true);
    connect(edgeTimer_, &QTimer::timeout, this, &AgentsCard::moveEdgeLight);
    pageTransition_->setStartValue(0.0);
    pageTransition_->setEndValue(1.0);
    pageTransition_->setDuration(AgentsCardTexts::pageSlideMilliseconds);
    pageTransition_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(pageTransition_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(pageTransition_, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
    connect(&service_, &AgentsService::changed, this, &AgentsCard::serviceChanged);
    // A new connection context makes the open conversation void.
    connect(&service_, &AgentsService::contextChanged, this, &AgentsCard::closeConversation);
    shownPage_ = currentPage();
    relayout();
}

void AgentsCard::reduceMotionChanged() {
    if (reducesMotion()) pageTransition_->stop();
    updateEdgeLight();
    update();
}

const KestrixAgent* AgentsCard::shownAgent() const { return service_.isConnected() ? service_.selected() : nullptr; }
bool AgentsCard::showsAgent() const { return shownAgent() != nullptr; }

QString AgentsCard::indexText() const {
    return qt(AgentsCardTexts::indexText(service_.selectedIndex(), service_.agents().size()));
}
QString AgentsCard::spaceText() const {
    const KestrixAgent* agent = shownAgent();
    return agent && agent->workspaceName ? qt(AgentsCardTexts::shown(*agent->workspaceName)) : QString();
}
QString AgentsCard::nameText() const {
    const KestrixAgent* agent = shownAgent();
    return agent ? qt(AgentsCardTexts::shown(agent->displayName())) : QString();
}
QString AgentsCard::stateText() const {
    const KestrixAgent* agent = shownAgent();
    return agent ? qt(title(agent->state)) : QString();
}
QString AgentsCard::peekText() const {
    const std::string excerpt = service_.excerpt();
    return qt(excerpt.empty() ? std::string(AgentsCardTexts::waitingForOutput) : excerpt);
}
QString AgentsCard::emptyTitleText() const {
    return qt(AgentsCardTexts::emptyTitle(service_.isLoading(), service_.isConnected()));
}
QString AgentsCard::emptySubtitleText() const { return qt(AgentsCardTexts::emptySubtitle(service_.isConnected())); }
QString AgentsCard::machineText() const {
    const KestrixAgent* agent = shownAgent();
    return agent ? qt(AgentsCardTexts::shown(agent->machineName)) : QString();
}

bool AgentsCard::edgeLightRunning() const { return edgeTimer_->isActive(); }

bool AgentsCard::pageTransitionRunning() const { return pageTransition_->state() == QAbstractAnimation::Running; }

AgentsCardTexts::PageSlide AgentsCard::pageSlideNow() const {
    if (!pageTransitionRunning()) return {};
    return AgentsCardTexts::pageSlide(pageTransition_->currentValue().toDouble(), slideDistance_);
}

AgentsCard::Page AgentsCard::currentPage() const {
    Page page;
    const KestrixAgent* agent = shownAgent();
    page.agent = agent != nullptr;
    if (!agent) {
        page.emptyTitle = emptyTitleText();
        page.emptySubtitle = emptySubtitleText();
        return page;
    }
    page.id = agent->id();
    page.index = indexText();
    page.space = spaceText();
    page.name = nameText();
    page.state = stateText();
    page.peek = peekText();
    return page;
}

void AgentsCard::serviceChanged() {
    Page page = currentPage();
    if (page.id != shownPage_.id || page.agent != shownPage_.agent) {
        // Another agent: its page slides in from the side of the step (or
        // fades in when there was none), while the last one leaves.
        pageTransition_->stop();
        if (isVisible() && !reducesMotion()) {
            outgoing_ = shownPage_;
            slideDistance_ = AgentsCardTexts::pageSlideStart(service_.browseDirection());
            pageTransition_->start();
        }
    }
    // The service announces every poll (every 2 seconds while enabled); the
    // whole card is drawn again only when what it shows has changed: a full
    // redraw is an area the raster engine hands to its thread pool.
    const bool unchanged = page == shownPage_;
    // Without an agent, connecting and giving up change only the empty
    // state's two lines (each attempt, every few seconds).
    Page emptyTextsAside = page;
    emptyTextsAside.emptyTitle = shownPage_.emptyTitle;
    emptyTextsAside.emptySubtitle = shownPage_.emptySubtitle;
    const bool onlyEmptyTexts = !page.agent && emptyTextsAside == shownPage_ && !pageTransitionRunning();
    shownPage_ = std::move(page);
    // Nor are the buttons placed and labelled again: their texts are the
    // page's and the machine's.
    if (unchanged && machineText() == laidOutMachine_) return updateEdgeLight();
    relayout();
    if (unchanged) return;
    if (onlyEmptyTexts) {
        update(emptyStateBox().toAlignedRect().adjusted(-2, -2, 2, 2));
        return;
    }
    update();
}

QRectF AgentsCard::emptyStateBox() const { return labelBox(126, 163, 44); }

void AgentsCard::updateEdgeLight() {
    const KestrixAgent* agent = shownAgent();
    const bool moving = isVisible() && !reducesMotion() && agent && agent->state == KestrixState::working;
    if (moving && !edgeTimer_->isActive()) {
        // The light starts where the time puts it; every start comes with
        // the card drawn whole (shown, a new state, motion allowed again).
        edgePhase_ = AgentsCardTexts::edgeLightStepPhase(AgentsCardTexts::edgeLightStep(service_.now()));
        scheduleEdgeLight();
    }
    if (!moving) edgeTimer_->stop();
}

void AgentsCard::scheduleEdgeLight() {
    const double seconds = AgentsCardTexts::secondsToNextEdgeLightStep(service_.now());
    edgeTimer_->start(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
}

// Between ticks only the travelling light moves: its two ends sweep a few
// points each, and it jumps back to the start once a run. The changed
// stretches go out in small areas, all asked for at once: one paint and one
// flush to the display a tick, each area drawn on its own (together they
// would make a box of most of the card).
void AgentsCard::moveEdgeLight() {
    const Date now = service_.now();
    const double phase = AgentsCardTexts::edgeLightStepPhase(AgentsCardTexts::edgeLightStep(now));
    scheduleEdgeLight();
    const double largest = cardTimedAreaSide / std::max(1.0, devicePixelRatioF());
    const EdgeTick tick{corner(), shapeStyle(), largest, reducesMotion() ? -1.0 : edgePhase_, phase};
    edgePhase_ = phase;
    auto known = edgeTickAreas_.find(tick);
    if (known == edgeTickAreas_.end()) {
        // A few runs' worth at most (a new edge or scale starts afresh).
        if (edgeTickAreas_.size() >= 4 * AgentsCardTexts::edgeLightSteps) edgeTickAreas_.clear();
        const auto before = AgentsCardTexts::edgeLightPart(tick.before, reducesMotion());
        const auto after = AgentsCardTexts::edgeLightPart(tick.after, reducesMotion());
        const double side = cornerPanelSize(shapeStyle()).width;
        const CornerProgressEdge edge{corner(), shapeStyle(), 0};
        std::vector<QRect> areas;
        for (const auto& [from, through] : AgentsCardTexts::edgeLightChanges(before, after)) {
            for (const QRect& area :
                 progressStretchAreas(edge, QRectF(0, 0, side, side), from, through, edgeLightReach, largest))
                areas.push_back(area);
        }
        known = edgeTickAreas_.emplace(tick, std::move(areas)).first;
    }
    if (!known->second.empty()) updateCardAreas(*this, known->second);
}

void AgentsCard::showEvent(QShowEvent* event) {
    CornerCardWidget::showEvent(event);
    updateEdgeLight();
}

void AgentsCard::hideEvent(QHideEvent* event) {
    CornerCardWidget::hideEvent(event);
    edgeTimer_->stop();
    pageTransition_->stop();
}

// A label's box of a width whose centre the corner places at (width, y).
QRectF AgentsCard::labelBox(double width, double y, double height) const {
    const Point centre = cornerLabelCenter(cornerLayout(), width, y);
    return {centre.x - width / 2, centre.y - height / 2, width, height};
}

void AgentsCard::relayout() {
    laidOutMachine_ = machineText();
    const bool agent = showsAgent();
    // The boxes the page draws its labels in (the index's capsule as drawn).
    std::vector<QRectF> labelBoxes{emptyStateBox()};
    peekButton_->setVisible(agent);
    machineButton_->setVisible(agent);
    detailsButton_->setVisible(agent);
    spaceButton_->setVisible(agent && !spaceText().isEmpty());
    if (agent) {
        peekButton_->setGeometry(labelBox(132, 175, 34).toAlignedRect());
        // The space's line, then from the name's line down to the state's.
        spaceButton_->setGeometry(labelBox(70, 100, 14).toAlignedRect());
        spaceButton_->setHelp(spaceText());
        spaceButton_->setAccessibleName(QStringLiteral("Space: ") + spaceText());
        detailsButton_->setGeometry(labelBox(120, 137, 42).toAlignedRect());
        const KestrixAgent* shown = shownAgent();
        peekButton_->setHelp(qt("View recent output from " + AgentsCardTexts::shown(shown->displayName())));
        machineButton_->setHelp(machineText());
        machineButton_->setAccessibleName(QStringLiteral("Machine: ") + machineText());
        detailsButton_->setAccessibleName(nameText() + QStringLiteral(", ") + stateText());
        // The index's capsule as the page draws it, on the near side.
        const QFont indexFont = cardFont(8, QFont::DemiBold, CardFontDesign::rounded);
        const double side = cornerPanelSize(shapeStyle()).width;
        const double indexWidth = QFontMetricsF(indexFont).horizontalAdvance(indexText()) + 10;
        const double indexY = cornerLabelWidth(indexText().toStdString(), cornerLayout());
        const double indexX = corner() == PlayerCorner::right ? side - 8 - indexWidth : 8;
        indexElement_->setGeometry(QRectF(indexX, indexY - 7, indexWidth, 14).toAlignedRect());
        indexElement_->setLabel(indexText());
        labelBoxes.push_back(QRectF(indexX, indexY - 7, indexWidth, 14));
        for (const QRectF& box :
             {labelBox(70, 100, 12), labelBox(94, 126, 17), labelBox(120, 151, 12), labelBox(132, 175, 34)})
            labelBoxes.push_back(box);
    }
    indexElement_->setVisible(agent);
    emptyElement_->setVisible(!agent);
    emptyElement_->setGeometry(emptyStateBox().toAlignedRect());
    emptyElement_->setLabel(emptyTitleText() + QStringLiteral(". ") + emptySubtitleText());
    mainButton_->setAccessibleName(qt(AgentsCardTexts::mainButtonText(shownAgent())));
    // The bottom row: the main button, the machine, then the menu at the far end.
    const double rowWidth = cornerContentWidth(shapeStyle());
    const QRectF row = labelBox(rowWidth, 204, 18);
    const double mainWidth = 40;
    const double machineWidth = rowWidth - mainWidth - 20 - 16;
    const bool right = corner() == PlayerCorner::right;
    QRectF mainBox(row.left(), row.top(), mainWidth, row.height());
    QRectF machineBox(row.left() + mainWidth + 8, row.top(), machineWidth, row.height());
    QRectF menuBox(row.right() - 20, row.top(), 20, row.height());
    if (right) {
        // Mirrored: the menu sits at the row's start, away from the screen edge.
        menuBox.moveLeft(row.left());
        machineBox.moveLeft(row.left() + 20 + 8);
        mainBox.moveLeft(row.right() - mainWidth);
    }
    mainButton_->setGeometry(mainBox.toAlignedRect());
    machineButton_->setGeometry(machineBox.toAlignedRect());
    menuButton_->setGeometry(menuBox.toAlignedRect());
    for (CardButton* button : {peekButton_, mainButton_, machineButton_, detailsButton_, spaceButton_, menuButton_})
        button->setDark(isDark());
    // Whether the labels need the outline's clip (they are placed well inside it).
    const double square = cornerPanelSize(shapeStyle()).width;
    const QPainterPath outline = CornerShape{corner(), shapeStyle()}.path(QRectF(0, 0, square, square));
    labelsWithinOutline_ = std::all_of(labelBoxes.begin(), labelBoxes.end(),
                                       [&outline](const QRectF& box) { return outline.contains(box); });
    updateEdgeLight();
}

void AgentsCard::paintContent(QPainter& painter) {
    const double side = cornerPanelSize(shapeStyle()).width;
    const QRectF square(0, 0, side, side);
    const KestrixAgent* agent = shownAgent();

    // The edge light, at the phase of its last tick, so that a tick's small
    // areas painted one after the other show one light: copied from the
    // pictures of the track and of the light's step where the device pixels
    // allow, else stroked in small tiles (even clipped to them, an
    // antialiased stroke can be enough spans for the raster engine to wake
    // its pool).
    const CornerProgressEdge edge{corner(), shapeStyle(), 0};
    const bool moving = agent && agent->state == KestrixState::working && !reducesMotion();
    const std::optional<int> step =
        moving ? std::optional<int>(static_cast<int>(std::lround(edgePhase_ * AgentsCardTexts::edgeLightSteps)) %
                                    AgentsCardTexts::edgeLightSteps)
               : std::nullopt;
    // The pictures are cut by the outline already; a stroke is cut here.
    const bool copied = edgeLight_.paint(painter, paintRegion(), {corner(), shapeStyle(), primary(0.12).rgba()}, step);
    painter.save();
    const bool strokes = !copied || (agent && agent->state == KestrixState::working && !(moving && copied)) ||
                         (agent && agent->state == KestrixState::blocked);
    if (strokes) clipToOutline(painter);
    if (!copied) {
        QPen track(primary(0.12), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        track.setMiterLimit(10);
        strokeInTiles(painter, edge.path(square), track, paintArea());
    }
    if (agent && agent->state == KestrixState::working && !(moving && copied)) {
        const auto [from, through] = AgentsCardTexts::edgeLightPart(edgePhase_, reducesMotion());
        QColor blue(0, 122, 255);
        blue.setAlphaF(0.75f);
        strokeInTiles(painter, edge.path(square, from, std::min(through, 1.0)),
                      QPen(blue, 2, Qt::SolidLine, Qt::RoundCap), paintArea());
    } else if (agent && agent->state == KestrixState::blocked) {
        strokeInTiles(painter, edge.path(square), QPen(primary(0.55), 2, Qt::SolidLine, Qt::FlatCap), paintArea());
    }
    painter.restore();

    // The page as the service last announced it: building it anew on each
    // tick of the light would clean and convert every text again.
    const Page& page = shownPage_;
    // The labels' boxes keep within the outline, unless a page slides.
    if (!labelsWithinOutline_ || pageTransitionRunning()) clipToOutline(painter);
    if (!pageTransitionRunning()) return paintPage(painter, page, 0);
    const AgentsCardTexts::PageSlide slide = pageSlideNow();
    const auto layer = [&](const Page& shown, double offset, double opacity) {
        painter.save();
        painter.translate(offset, 0);
        painter.setOpacity(painter.opacity() * opacity);
        paintPage(painter, shown, offset);
        painter.restore();
    };
    layer(outgoing_, slide.outgoingOffset, slide.outgoingOpacity);
    layer(page, slide.incomingOffset, slide.incomingOpacity);
}

void AgentsCard::paintPage(QPainter& painter, const Page& page, double offset) const {
    const double side = cornerPanelSize(shapeStyle()).width;
    const Qt::Alignment near = nearSide(corner());
    // A tick of the light repaints small areas along the edge: a label none
    // of them reaches is not laid out again (text is the costliest to draw).
    const QRegion& region = paintRegion();
    const auto reaches = [&region, offset](const QRectF& box) {
        const QRectF grown = box.adjusted(-4, -4, 4, 4).translated(offset, 0);
        return std::any_of(region.begin(), region.end(),
                           [&grown](const QRect& rect) { return grown.intersects(rect); });
    };
    if (!page.agent) {
        const QRectF box = emptyStateBox();
        if (!reaches(box)) return;
        painter.setPen(primary());
        const QFont titleFont = cardFont(13, QFont::Medium);
        const QFont subtitleFont = cardFont(10, QFont::Normal);
        drawTextLine(painter, QRectF(box.left(), box.top(), box.width(), 16), page.emptyTitle, titleFont,
                     near | Qt::AlignVCenter);
        painter.setPen(secondary());
        drawTextBlock(painter, QRectF(box.left(), box.top() + 22, box.width(), 26), page.emptySubtitle, subtitleFont,
                      near | Qt::AlignTop, 2);
        return;
    }

    // A label is drawn when the area reaches its text, not only its box: the
    // text keeps to the near side, while the light's areas come from the
    // far one. Only its width is measured, once for each text.
    const bool leftToRight = painter.layoutDirection() != Qt::RightToLeft;
    const auto textReaches = [&](const QRectF& box, const QString& text, const QFont& font, int maxLines) {
        if (!leftToRight) return reaches(box);  // the alignment may be mirrored
        const auto [width, height] = measuredText(text, font, box.width(), maxLines);
        const QRectF ink(near == Qt::AlignLeft ? box.left() : box.right() - width, box.center().y() - height / 2, width,
                         height);
        return reaches(ink | QRectF(ink.left(), box.top(), width, box.height()));
    };

    // The index in a faint capsule, on the near side.
    const double indexY = cornerLabelWidth(page.index.toStdString(), cornerLayout());
    const QRectF frame(8, indexY - 7, side - 16, 14);
    const QFont indexFont = cardFont(8, QFont::DemiBold, CardFontDesign::rounded);
    if (reaches(frame)) {
        const double indexWidth = measuredText(page.index, indexFont, 0, 0).first + 10;
        const QRectF capsule(near == Qt::AlignLeft ? frame.left() : frame.right() - indexWidth, frame.top(), indexWidth,
                             14);
        if (reaches(capsule)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(primary(0.06));
            painter.drawRoundedRect(capsule, 7, 7);
            painter.setPen(primary());
            drawTextLine(painter, capsule, page.index, indexFont, Qt::AlignCenter);
        }
    }

    const QFont spaceFont = cardFont(9, QFont::Medium);
    if (const QRectF spaceBox = labelBox(70, 100, 12);
        !page.space.isEmpty() && textReaches(spaceBox, page.space, spaceFont, 1)) {
        painter.setPen(secondary());
        drawTextLine(painter, spaceBox, page.space, spaceFont, near | Qt::AlignVCenter);
    }
    painter.setPen(primary());
    const QFont nameFont = cardFont(13, QFont::DemiBold);
    if (const QRectF nameBox = labelBox(94, 126, 17); textReaches(nameBox, page.name, nameFont, 1)) {
        const QString name = QFontMetricsF(nameFont).elidedText(page.name, Qt::ElideMiddle, nameBox.width());
        drawTextLine(painter, nameBox, name, nameFont, near | Qt::AlignVCenter);
    }
    const QFont stateFont = cardFont(9, QFont::Medium);
    if (const QRectF stateBox = labelBox(120, 151, 12); textReaches(stateBox, page.state, stateFont, 1))
        drawTextLine(painter, stateBox, page.state, stateFont, near | Qt::AlignVCenter);
    const QFont peekFont = cardFont(9, QFont::Normal, CardFontDesign::monospaced);
    if (const QRectF peekBox = labelBox(132, 175, 34); textReaches(peekBox, page.peek, peekFont, 3)) {
        painter.setPen(secondary());
        drawTextBlock(painter, peekBox, page.peek, peekFont, near | Qt::AlignTop, 3);
    }
}

// A text's width (at most `width` when that is set) and height as drawn on
// at most `maxLines` lines; the last few are kept, as a page shows the same
// texts until the next poll changes one.
std::pair<double, double> AgentsCard::measuredText(const QString& text, const QFont& font, double width,
                                                   int maxLines) const {
    for (const MeasuredText& known : measured_)
        if (known.text == text && known.width == width && known.maxLines == maxLines && known.font == font)
            return known.size;
    const QFontMetricsF metrics(font);
    std::pair<double, double> size{metrics.horizontalAdvance(text), metrics.height()};
    if (maxLines > 1) {
        // As drawTextBlock lays it out: wrapped, each line cut to the width.
        const QStringList lines = wrapTextLines(text, font, width, maxLines);
        size = {0, metrics.lineSpacing() * static_cast<double>(lines.size())};
        for (const QString& line : lines) size.first = std::max(size.first, metrics.horizontalAdvance(line));
    }
    if (width > 0) size.first = std::min(size.first, width);
    if (measured_.size() >= 16) measured_.clear();
    measured_.push_back({text, font, width, maxLines, size});
    return size;
}

void AgentsCard::presentConversation() {
    std::unique_ptr<AgentConversation> conversation = service_.conversation();
    if (!conversation) return;
    closeConversation();
    auto* view = new AgentConversationView(std::move(conversation), service_);
    view->popoverWillShow = popoverWillShow;
    // Beside the card, toward the screen's middle; it takes the keyboard for its editor.
    QWidget* window = showAgentPopover(this, view, popoverWillShow);
    conversationWindow_ = window;
    connect(window, &QObject::destroyed, this, [this, window] {
        if (conversationWindow_ == window) conversationWindow_ = nullptr;
    });
}

void AgentsCard::presentDetails(QWidget* anchor) {
    const KestrixAgent* agent = shownAgent();
    if (!agent) return;
    closeDetails();
    QWidget* window = showAgentDetails(anchor, *agent, popoverWillShow);
    detailsWindow_ = window;
    connect(window, &QObject::destroyed, this, [this, window] {
        if (detailsWindow_ == window) detailsWindow_ = nullptr;
    });
}

void AgentsCard::closeDetails() {
    if (QWidget* window = std::exchange(detailsWindow_, nullptr)) window->close();
}

void AgentsCard::closeConversation() {
    if (QWidget* window = std::exchange(conversationWindow_, nullptr)) window->close();
}

void AgentsCard::fillOwnMenu(QMenu& menu) {
    if (!showsAgent()) return;
    menu.addAction(QStringLiteral("View output\u2026"), this, [this] { presentConversation(); });
    if (service_.agents().size() >= 2) {
        QMenu* switcher = menu.addMenu(QStringLiteral("Switch agent"));
        for (const KestrixAgent& agent : service_.agents()) {
            QAction* entry = switcher->addAction(literalButtonText(qt(AgentsCardTexts::switchAgentEntry(agent))));
            entry->setCheckable(true);
            entry->setChecked(service_.selectedID() == agent.id());
            const std::string id = agent.id();
            connect(entry, &QAction::triggered, this, [this, id] {
                for (const KestrixAgent& listed : service_.agents())
                    if (listed.id() == id) return service_.select(listed, true);
            });
        }
    }
    menu.addSeparator();
}

}  // namespace perchlight
