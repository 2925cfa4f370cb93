#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

#include "cards/card_scene_item.h"

// A card shown as the corner shows it: one item of a scene, drawn through an
// offscreen picture at less than full opacity, in a view at an offset.
struct CardStage {
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    perchlight::CardSceneItem* item = new perchlight::CardSceneItem;

    // The stage keeps the item; the card stays the caller's (taken back on destruction).
    explicit CardStage(QWidget& card, double opacity = 0.85) {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->setWidget(&card);
        item->setOpacity(opacity);
        item->setPos(16, 16);
        scene.addItem(item);
        scene.setSceneRect(0, 0, card.width() + 32, card.height() + 32);
        view.resize(card.width() + 32, card.height() + 32);
    }
    ~CardStage() {
        scene.removeItem(item);
        item->setWidget(nullptr);
        delete item;
    }
    CardStage(const CardStage&) = delete;
    CardStage& operator=(const CardStage&) = delete;
};
