#pragma once

#include <QString>
#include <QWidget>

namespace perchlight {

// One tile of the System Stats card as assistive technology sees it: a single
// element, labelled with the metric's title and valued with its detail
// sentence. It draws nothing and lets every click and hover through to the
// card, which paints the tile and shows its help text.
class SystemStatsTileElement final : public QWidget {
    Q_OBJECT
public:
    explicit SystemStatsTileElement(QWidget* parent = nullptr);

    void setTile(const QString& title, const QString& detail);
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

}  // namespace perchlight
