#pragma once

#include <string>
#include <vector>

#include <QMargins>
#include <QPushButton>
#include <QTextEdit>

namespace perchlight {

// A selectable block of plain text in a calendar popover that wraps between
// words, or anywhere inside a word wider than the popover (an address in a
// title or in notes), and is exactly as tall as its text at its width. It
// never asks for more width than it is given.
class CalendarDetailText final : public QTextEdit {
    Q_OBJECT
public:
    explicit CalendarDetailText(QWidget* parent = nullptr);

    // Replaces the text only when it changed, so a selection in it survives
    // a refresh that shows the same text.
    void setShownText(const QString& text);
    QString shownText() const { return shown_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shown_;
};

// A row button of a calendar popover that draws its own lines, each wrapped
// onto at most a given number of lines and cut to the button's width, so no
// text makes the row wider than the popover.
class CalendarDetailButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Look { bordered, tinted, plain };
    enum class Cut { end, middle };
    struct Line {
        QString text;
        QFont font;
        bool secondary = false;
        int maxLines = 1;
        Cut cut = Cut::end;
        friend bool operator==(const Line&, const Line&) = default;
    };

    CalendarDetailButton(Look look, QMargins padding, int spacing, QWidget* parent = nullptr);

    void setLines(std::vector<Line> lines);
    const std::vector<Line>& lines() const { return lines_; }
    // The full texts, one a line, as shown; the button's text, which names it for
    // readers, is the same with each "&" doubled so none marks a shortcut.
    QString joinedText() const;
    // The lines as drawn at a width (after wrapping and cutting).
    std::vector<QStringList> drawnLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QMargins padding_;
    int spacing_;
    std::vector<Line> lines_;
};

}  // namespace perchlight
