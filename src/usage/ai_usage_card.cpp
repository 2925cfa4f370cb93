#include "usage/ai_usage_card.h"

#include <cmath>

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include "cards/card_button.h"
#include "cards/card_style.h"
#include "cards/literal_text.h"
#include "platform/corner_drawing.h"
#include "usage/ai_usage_card_layout.h"
#include "usage/ai_usage_service.h"

namespace perchlight {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

QRectF qrect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

Qt::Alignment edgeAlignment(PlayerCorner corner) { return corner == PlayerCorner::right ? Qt::AlignRight : Qt::AlignLeft; }

constexpr double timelineSeconds = 30;
constexpr double slideDistance = 40;

}  // namespace

AIUsageCard::AIUsageCard(AIUsageService& service, QWidget* parent)
    : CornerCardWidget(providerAccent(service.selection().provider), true, parent),
      service_(service),
      providerButton_(new CardButton(this)),
      emptyButton_(new CardButton(this)),
      menuButton_(makeMenuButton(QStringLiteral("AI Usage options"))),
      timeline_(new QTimer(this)),
      transition_(new QVariantAnimation(this)) {
    setAccessibleName(QStringLiteral("AI Usage"));
    providerButton_->setHelp(QStringLiteral("Manage AI Usage accounts"));
    providerButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        painter.setPen(primary());
        drawTextLine(painter, QRectF(button.rect()), providerText(), cardFont(15, QFont::DemiBold, CardFontDesign::rounded),
                     edgeAlignment(corner()) | Qt::AlignVCenter);
    });
    emptyButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        const AIUsageCardFacts shown = facts();
        const QRectF box(button.rect());
        const Qt::Alignment align = edgeAlignment(corner());
        painter.setPen(primary());
        const QFont headline =
            fittedFont(cardFont(13, QFont::Medium), qt(cardHeadline(shown)), box.width(), 0.8);
        const QFont hint = cardFont(10, QFont::Normal);
        const QStringList hintLines = wrapTextLines(qt(cardHint(shown)), hint, box.width(), 2);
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
    const auto openPage = [this] {
        if (openSettings) openSettings();
    };
    connect(providerButton_, &QAbstractButton::clicked, this, openPage);
    connect(emptyButton_, &QAbstractButton::clicked, this, openPage);

    // Reset countdowns and the reading's age move on between the service's reads.
    timeline_->setInterval(static_cast<int>(timelineSeconds * 1000));
    connect(timeline_, &QTimer::timeout, this, [this] { relayout(); });

    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    connect(transition_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    connect(&service_, &AIUsageService::changed, this, &AIUsageCard::serviceChanged);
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

QStringList AIUsageCard::windowTexts() const {
    QStringList texts;
    const auto shown = windows();
    for (std::size_t i = 0; i < shown.size() && i < 2; ++i)
        texts << qt(shown[i].title) << qt(usedLineText(shown[i])) << qt(resetLineText(shown[i], now()));
    if (shown.size() == 1) texts << QStringLiteral("More details in Settings");
    return texts;
}

std::optional<double> AIUsageCard::edgeFraction() const {
    const auto shown = windows();
    if (shown.empty()) return std::nullopt;
    return std::clamp(shown.front().usedPercent / 100, 0.0, 1.0);
}

double AIUsageCard::edgeOpacity() const {
    const auto reading = service_.snapshot();
    return usageEdgeOpacity(reading && reading->isStale(now()));
}

bool AIUsageCard::timelineRunning() const { return timeline_->isActive(); }

void AIUsageCard::serviceChanged() {
    setTint(providerAccent(service_.selection().provider));
    const auto shown = service_.selected();
    const std::string id = shown ? shown->id.text() : toString(service_.selection().provider);
    if (id != pageID_) {
        pageID_ = id;
        const bool reduce = reduceMotion && reduceMotion();
        const int direction = service_.browseDirection();
        slideX_ = slideY_ = 0;
        if (!reduce && direction != 0) {
            const int d = direction > 0 ? static_cast<int>(slideDistance) : -static_cast<int>(slideDistance);
            (service_.browsingAccounts() ? slideY_ : slideX_) = d;
        }
        transition_->stop();
        transition_->setDuration(reduce ? 120 : (service_.browsingAccounts() ? 320 : 200));
        transition_->setEasingCurve(reduce ? QEasingCurve::OutCubic : QEasingCurve::OutBack);
        transition_->start();
    }
    relayout();
}

void AIUsageCard::relayout() {
    const CornerLayout layout = cornerLayout();
    const auto place = [&](QWidget* widget, AIUsageCardPart part, double height) {
        widget->setGeometry(qrect(aiUsageCardPart(part, layout).frame(height)).toRect());
    };
    place(providerButton_, AIUsageCardPart::providerName, 20);
    place(emptyButton_, AIUsageCardPart::emptyState, 48);
    emptyButton_->setVisible(windows().empty());
    const AIUsageCardFacts shown = facts();
    emptyButton_->setHelp(qt(shown.error ? *shown.error : cardHint(shown)));
    emptyButton_->setAccessibleName(qt(cardHeadline(shown)));
    providerButton_->setAccessibleName(providerText());
    // The usage edge reads as its window's share, cut to a whole percent.
    const auto shownWindows = windows();
    setAccessibleDescription(shownWindows.empty()
                                 ? QString()
                                 : qt(shownWindows.front().title + " usage, " +
                                      std::to_string(static_cast<long long>(shownWindows.front().usedPercent)) +
                                      " percent used"));
    // The options button ends the status row at the edge away from the screen side.
    const Rect row = aiUsageCardPart(AIUsageCardPart::statusRow, layout).frame(18);
    const double x = layout.corner == PlayerCorner::right ? row.x : row.x + row.width - 20;
    menuButton_->setGeometry(QRectF(x, row.y, 20, 18).toRect());
    update();
}

void AIUsageCard::fillOwnMenu(QMenu& menu) {
    const auto accounts = service_.accounts();
    for (const AIProvider provider : service_.providers()) {
        QMenu* submenu = menu.addMenu(qt(providerName(provider)));
        for (const AIUsageAccount& account : accounts) {
            if (account.provider != provider) continue;
            submenu->addAction(literalButtonText(qt(account.label)), this, [this, account] { service_.select(account); });
        }
    }
    menu.addSeparator();
    QAction* refresh = menu.addAction(QStringLiteral("Refresh usage"), this, [this] { service_.refresh(); });
    refresh->setEnabled(service_.selected().has_value() && !service_.isLoading());
    const AIProvider provider = service_.selection().provider;
    menu.addAction(QStringLiteral("Open usage dashboard"), this, [this, provider] {
        if (openURL) openURL(dashboardURL(provider));
    });
    menu.addSeparator();
}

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
    const std::string badge = badgeText().toStdString();
    const QFont badgeFont = cardFont(8, QFont::DemiBold, CardFontDesign::rounded);
    const double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badgeText()) + 12;
    const Point badgeCenter = aiUsageBadgeCenter(badge, layout);
    const double frameWidth = layout.shape == CornerShapeStyle::rounded ? 184 : 208;
    const double left = layout.corner == PlayerCorner::right ? badgeCenter.x + frameWidth / 2 - badgeWidth
                                                             : badgeCenter.x - frameWidth / 2;
    const QRectF badgeBox(left, badgeCenter.y - 7, badgeWidth, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(0.06));
    painter.drawRoundedRect(badgeBox, 7, 7);
    painter.setPen(secondary());
    drawTextLine(painter, badgeBox, badgeText(), badgeFont, Qt::AlignCenter);

    // The page slides and fades in as the shown account changes.
    const double t = transition_->state() == QAbstractAnimation::Running ? transition_->currentValue().toDouble() : 1.0;
    painter.save();
    painter.setOpacity(std::clamp(t, 0.0, 1.0));
    painter.translate(slideX_ * (1 - t), slideY_ * (1 - t));

    const Rect account = aiUsageCardPart(AIUsageCardPart::accountLine, layout).frame(14);
    painter.setPen(secondary());
    const QFont accountFont = cardFont(10, QFont::Medium);
    painter.drawText(qrect(account), align | Qt::AlignVCenter,
                     QFontMetricsF(accountFont).elidedText(accountText(), Qt::ElideMiddle, account.width));

    const auto shown = windows();
    if (!shown.empty()) {
        paintWindow(painter, shown[0], aiUsageCardPart(AIUsageCardPart::firstWindow, layout).frame(34), accent);
        const Rect second = aiUsageCardPart(AIUsageCardPart::secondLine, layout).frame(34);
        if (shown.size() >= 2) {
            paintWindow(painter, shown[1], second, accent);
        } else {
            painter.setPen(secondary());
            drawTextLine(painter, qrect(second), QStringLiteral("More details in Settings"), cardFont(9, QFont::Normal),
                         align | Qt::AlignVCenter);
        }
    }
    painter.restore();

    // Status row: the status text, then a small busy mark while the shown account is read.
    const Rect row = aiUsageCardPart(AIUsageCardPart::statusRow, layout).frame(18);
    const double textLeft = layout.corner == PlayerCorner::right ? row.x + 26 : row.x;
    const double textWidth = row.width - 26 - (service_.isLoading() ? 18 : 0);
    const QFont statusFont = cardFont(9, QFont::Medium);
    painter.setPen(secondary());
    const QRectF statusBox(layout.corner == PlayerCorner::right ? textLeft + (service_.isLoading() ? 18 : 0) : textLeft,
                           row.y, textWidth, row.height);
    painter.setFont(statusFont);
    painter.drawText(statusBox, align | Qt::AlignVCenter,
                     QFontMetricsF(statusFont).elidedText(statusText(), Qt::ElideMiddle, textWidth));
    if (service_.isLoading()) {
        const double x = layout.corner == PlayerCorner::right ? row.x + 26 : row.x + row.width - 38;
        painter.setPen(QPen(secondary(), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(x + 1, row.y + 4, 10, 10), 90 * 16, -270 * 16);
    }
}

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
    painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * std::clamp(window.usedPercent / 100, 0.0, 1.0), 3),
                            1.5, 1.5);
    painter.setPen(secondary());
    drawTextLine(painter, QRectF(box.left(), box.top() + 21, box.width(), 11), qt(resetLineText(window, now())),
                 cardFont(8, QFont::Normal), align | Qt::AlignVCenter);
}

void AIUsageCard::showEvent(QShowEvent* event) {
    timeline_->start();
    CornerCardWidget::showEvent(event);
}

void AIUsageCard::hideEvent(QHideEvent* event) {
    timeline_->stop();
    CornerCardWidget::hideEvent(event);
}

}  // namespace perchlight
