/*
 * Builds the settings page once and then keeps its controls in step with the stored record. A
 * click or a pick goes to change(), which reads the record, edits the copy, writes it and calls
 * refresh(), and refresh() copies the record back into the controls. Because setting a switch from
 * code emits the same signal as a click, refreshing_ marks that phase and the handlers return
 * early. Both card builders must run before the first refresh(), which uses the switches and the
 * picker they create.
 */
#include "systemstats/system_stats_settings_view.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "systemstats/system_stats_settings_rows.h"

namespace perchlight {

namespace {

QLabel* label(const QString& value, double pointSize, QFont::Weight weight, SettingsColor color) {
    QLabel* result = settingsNote(value, pointSize, color);
    QFont font = result->font();
    font.setWeight(weight);
    result->setFont(font);
    return result;
}

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain frame line is drawn in the widget's text colour, so the style sheet's `color` is
    // what tints it.
    line->setStyleSheet(QStringLiteral("color: %1").arg(kitColor(SettingsColor::cardBorder).name()));
    return line;
}

// The enumerator's number is the slot in switches_, so the metrics must number from 0 to 3 to stay
// inside that array of four.
std::size_t indexOf(SystemMetric metric) { return static_cast<std::size_t>(metric); }

}  // namespace

SystemStatsSettingsView::SystemStatsSettingsView(ReadSettings read, WriteSettings write, QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QString::fromUtf8(SystemStatsPageText::title)));
    page->add(makeIndicatorsCard());
    page->add(makeRefreshCard());
    page->add(settingsNote(QString::fromUtf8(SystemStatsPageText::footnote), 10));
    page->addStretch();
    refresh();
}

QWidget* SystemStatsSettingsView::makeIndicatorsCard() {
    auto* card = new SettingsCard;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(10);
    stack->addWidget(
        label(QString::fromUtf8(SystemStatsPageText::indicators), 13, QFont::Medium, SettingsColor::primaryText));
    stack->addWidget(settingsNote(QString::fromUtf8(SystemStatsPageText::indicatorsNote), 11));

    for (const auto& row : systemStatsIndicatorRows(read_())) {
        // The divider goes above a row, and the first metric gets none. Comparing with the front
        // of the canonical list works because the rows come in that same order.
        if (row.metric != allSystemMetrics.front()) stack->addWidget(divider());
        auto* rowWidget = new QWidget;
        auto* line = new QHBoxLayout(rowWidget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(label(qt(row.title), 12, QFont::Medium, SettingsColor::primaryText));
        texts->addWidget(settingsNote(qt(row.detail), 10));  // wraps rather than cuts
        // The stretch of 1 gives the texts all the spare width, which pushes the switches to the
        // right edge.
        line->addLayout(texts, 1);

        auto* toggle = new SettingsToggle;
        toggle->setAccessibleName(qt(row.switchLabel));  // the label is not shown
        // Copied out because `row` refers into a vector that is gone after the loop, while the
        // handler lives as long as the switch.
        const SystemMetric metric = row.metric;
        connect(toggle, &QAbstractButton::toggled, this, [this, metric](bool on) {
            // setChecked() in refresh() also emits toggled. Without this guard, showing the record
            // would write it again and re-enter refresh() halfway through its loop.
            if (refreshing_) return;
            change([metric, on](SystemStatsSettings& settings) { settings.setVisible(metric, on); });
        });
        line->addWidget(toggle, 0, Qt::AlignVCenter);
        switches_[indexOf(metric)] = toggle;
        stack->addWidget(rowWidget);
    }
    card->addWidget(content);
    return card;
}

QWidget* SystemStatsSettingsView::makeRefreshCard() {
    intervalPicker_ = new QComboBox;
    followAssistiveChoice(intervalPicker_);
    intervalPicker_->setAccessibleName(QString::fromUtf8(SystemStatsPageText::refreshTitle));
    intervalPicker_->setFixedWidth(148);
    for (const auto& choice : systemStatsIntervalChoices())
        intervalPicker_->addItem(qt(choice.title), seconds(choice.interval));
    // "activated" also reports choosing the entry already shown: an equal record is saved.
    connect(intervalPicker_, &QComboBox::activated, this, [this](int index) {
        if (refreshing_ || index < 0) return;
        // The item data holds the interval in seconds and is converted back here. A number that
        // matches no interval gives an empty optional, and nothing is written.
        const auto interval = systemStatsIntervalFromSeconds(intervalPicker_->itemData(index).toInt());
        if (!interval) return;
        change([interval](SystemStatsSettings& settings) { settings.setInterval(*interval); });
    });

    auto* card = new SettingsCard;
    card->addRow(new SettingsRow(QString::fromUtf8(SystemStatsPageText::refreshTitle),
                                 QString::fromUtf8(SystemStatsPageText::refreshSubtitle), intervalPicker_),
                 false);
    return card;
}

// Reads the record afresh, so the edit touches one setting and keeps whatever else the store holds
// now. The closing refresh() shows what was really stored, even where that differs from the click,
// and updates which switches are enabled.
void SystemStatsSettingsView::change(const std::function<void(SystemStatsSettings&)>& edit) {
    SystemStatsSettings settings = read_();
    edit(settings);
    write_(settings);
    refresh();
}

void SystemStatsSettingsView::refresh() {
    refreshing_ = true;
    const SystemStatsSettings settings = read_();
    for (const auto& row : systemStatsIndicatorRows(settings)) {
        SettingsToggle* toggle = switches_[indexOf(row.metric)];
        toggle->setChecked(row.isOn);
        toggle->setEnabled(row.isEnabled);
    }
    // findData() gives -1 when no entry carries the stored seconds, and the picker then keeps its
    // current entry instead of going blank.
    const int index = intervalPicker_->findData(seconds(settings.interval()));
    if (index >= 0) intervalPicker_->setCurrentIndex(index);
    refreshing_ = false;
}

SettingsToggle* SystemStatsSettingsView::indicatorSwitch(SystemMetric metric) const {
    return switches_[indexOf(metric)];
}

}  // namespace perchlight
