#pragma once

#include <optional>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>

namespace perchlight {

// A horizontal slider over a range of real numbers in fixed steps (0 to 64 in
// steps of 2, 0.2 to 1 in steps of 0.05), drawn in the accent colour. Values
// set from outside snap to the nearest step.
class SettingsSlider : public QSlider {
    Q_OBJECT
public:
    SettingsSlider(double minimum, double maximum, double step, QWidget* parent = nullptr);
    double minimumValue() const { return minimum_; }
    double maximumValue() const { return maximum_; }
    double step() const { return step_; }
    double doubleValue() const;
    // Moves the knob without emitting `doubleValueChanged`.
    void setDoubleValue(double value);
    QSize sizeHint() const override;

signals:
    // Each time the user moves the knob to another step.
    void doubleValueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minimum_;
    double maximum_;
    double step_;
    bool settingFromOutside_ = false;
};

// Makes an entry that assistive technology selects in the closed picker's
// list (its Toggle on an entry) a choice, reported through `activated` once,
// as a click on it would be. Qt only moves the list's selection there.
void followAssistiveChoice(QComboBox* picker);

// A small pop-up picker in the kit's colours and fonts; follows assistive
// technology's choices.
class SettingsPicker : public QComboBox {
    Q_OBJECT
public:
    explicit SettingsPicker(QWidget* parent = nullptr);
    // Adds an entry carrying an integer value.
    void addEntry(const QString& title, long long value);
    // Selects the entry holding `value`, or none when no entry does; emits nothing.
    void selectValue(long long value);
    // The selected entry's value; none when nothing is selected.
    std::optional<long long> selectedValue() const;

signals:
    // The user chose an entry.
    void valueChosen(long long value);

private:
    void applyColors();
    bool settingFromOutside_ = false;
};

// A selectable tile (a choice among a few, such as a corner or a theme): a
// faint rounded background, an accent outline while selected and a faint one
// otherwise. Its content is laid out by the page; clicks anywhere in it choose it.
class SettingsOptionTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsOptionTile(QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

}  // namespace perchlight
