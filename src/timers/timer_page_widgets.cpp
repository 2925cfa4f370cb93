/*
 * Builds the labels, divider and status card of the settings pages, each returned without a parent
 * so that the caller's layout takes it over. The divider's colour goes through
 * followSettingsAppearance, which applies a stylesheet at once and again at each change of
 * appearance. makeTimerStatusCard arranges labels and buttons that the caller has made, and the
 * caller keeps its own pointers to them.
 */
#include "timers/timer_page_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"
#include "cards/card_style.h"

namespace perchlight {

QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QLabel* timerPageLabel(const QString& text, double pixelSize, QFont::Weight weight, SettingsColor color) {
    QLabel* label = settingsNote(text, pixelSize, color);
    label->setWordWrap(false);
    // font() gives the label's current font, so the size set by settingsNote is kept; the changed
    // copy takes effect only through setFont.
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QLabel* timerPageClock() {
    QLabel* label = timerPageLabel(QString(), 30, QFont::Medium);
    // This replaces the font timerPageLabel has just set; its colour and single-line setting
    // remain.
    label->setFont(cardFont(30, QFont::Medium, CardFontDesign::rounded));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAccessibleName(QStringLiteral("Time remaining"));
    return label;
}

QWidget* timerPageDivider() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    followSettingsAppearance(line, [] {
        return QStringLiteral("background: %1;").arg(cssColor(kitColor(SettingsColor::cardBorder, 0.65)));
    });
    row->addWidget(line);
    return holder;
}

void followSettingsAppearance(QWidget* widget, std::function<QString()> styleSheet) {
    widget->setStyleSheet(styleSheet());
    // The widget is the connection's context, so the connection ends with it and the lambda cannot
    // run on a deleted widget.
    QObject::connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, widget,
                     [widget, styleSheet] { widget->setStyleSheet(styleSheet()); });
}

TimerStatusCard makeTimerStatusCard(QLabel* title, QLabel* subtitle, QLabel* clock,
                                    std::initializer_list<SettingsButton*> buttons) {
    auto* card = new SettingsCard;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(14);

    auto* top = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->setSpacing(5);
    words->addWidget(title);
    words->addWidget(subtitle);
    top->addLayout(words);
    top->addStretch(1);
    top->addWidget(clock, 0, Qt::AlignVCenter);
    // The labels become children of content only here, when their layout joins one that already
    // belongs to a widget.
    stack->addLayout(top);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (SettingsButton* button : buttons) {
        button->setCompact(true);
        row->addWidget(button);
    }
    row->addStretch(1);
    stack->addLayout(row);
    card->addWidget(content);
    return {card, stack};
}

}  // namespace perchlight
