#pragma once

#include <QLabel>

namespace perchlight {

// One line of text that takes the width its row gives it and no more: too
// long, it is shortened in the middle, where a path or an address keeps its
// recognisable ends, and the whole text is its tooltip. `text()` stays the
// whole text; it is plain text, never markup.
class SettingsElidedLine final : public QLabel {
    Q_OBJECT
public:
    explicit SettingsElidedLine(QWidget* parent = nullptr);
    void setLine(const QString& text);
    // What is drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace perchlight
