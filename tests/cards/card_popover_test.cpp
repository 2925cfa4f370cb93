/*
 * Opens a popover for a card embedded in a graphics scene and checks that it stays a window
 * outside the scene and is destroyed along with its card.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include "cards/card_popover.h"
#include "widgets_application.h"

using namespace perchlight;

TEST(CardPopover, AnOpenPopoverOfACardInAGraphicsSceneIsAScreenWindowAndGoesWithItsCard) {
    ensureWidgetsApplication();
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto* card = new QWidget;
    card->resize(224, 224);
    scene.addWidget(card);
    view.show();

    QPointer<QFrame> popover = newCardPopover<QFrame>(card, Qt::Popup);
    popover->resize(120, 80);
    popover->show();
    EXPECT_TRUE(popover->isWindow());
    EXPECT_EQ(popover->graphicsProxyWidget(), nullptr);  // a parented popup would be embedded in the scene
    EXPECT_EQ(scene.items().size(), 1);

    delete card;
    // No event loop runs here, so deferred deletions are carried out by hand before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popover.isNull());
}
