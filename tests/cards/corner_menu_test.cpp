/*
 * Checks where a corner menu opens, which window it belongs to, how long it lives and which
 * colours it takes. Placement is tested as plain arithmetic on rectangles; the other cases build
 * real menus through a fill callback and inspect the result.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include "cards/corner_menu.h"
#include "widgets_application.h"

using namespace perchlight;

TEST(CornerMenu, OpensUnderItsButtonOrAboveItWhereTheScreenEnds) {
    const QRect screen(0, 0, 1440, 875);
    const QSize menu(180, 160);
    // The menu goes below, then above, then to the top edge. For the button at (1400, 840), below
    // starts at 864 and 864 + 160 passes 875, so y is 840 - 160 = 680, and x is pulled back to
    // 1440 - 180 = 1260.
    struct Case {
        QRect button;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 22, 24), QPoint(100, 124)},  // room below
        {QRect(1400, 840, 22, 24), QPoint(1260, 680)},  // the corner's "…": above, kept inside
        {QRect(10, 800, 22, 24), QPoint(10, 640)},  // no room below, room above
        {QRect(10, 40, 22, 900), QPoint(10, 0)},  // room nowhere: from the top
        {QRect(QPoint(700, 300), QSize()), QPoint(700, 300)},  // a click: at the pointer
        {QRect(QPoint(700, 870), QSize()), QPoint(700, 710)},  // a click near the bottom: above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.y());
        EXPECT_EQ(cornerMenuPosition(c.button, menu, screen), c.expected);
    }
}

TEST(CornerMenu, AMenuOfACardInAGraphicsSceneIsAWindowOfItsOwnWhereTheButtonIsDrawn) {
    ensureWidgetsApplication();
    QWidget window;
    window.setGeometry(200, 300, 256, 256);
    QGraphicsScene scene;
    auto* view = new QGraphicsView(&scene, &window);
    // No frame, top-left alignment and a scene as large as the view make scene units equal view
    // pixels, so the expected anchor is a plain sum of offsets.
    view->setFrameShape(QFrame::NoFrame);
    view->setGeometry(16, 16, 224, 224);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scene.setSceneRect(0, 0, 224, 224);
    auto* card = new QWidget;
    card->resize(224, 224);
    auto* button = new QWidget(card);
    button->setGeometry(180, 190, 22, 24);
    // The scene embeds only a widget without a parent, and its proxy then owns the card.
    QGraphicsProxyWidget* proxy = scene.addWidget(card);
    proxy->setPos(0, 0);
    window.show();

    const QRect anchor = globalRect(button, button->rect());
    EXPECT_EQ(anchor, QRect(200 + 16 + 180, 300 + 16 + 190, 22, 24));

    QPointer<QMenu> menu = newCornerMenu(button, false, [](QMenu& m) { m.addAction("Settings\u2026"); });
    ASSERT_TRUE(menu);
    popupCornerMenu(menu, anchor);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->isWindow());
    EXPECT_EQ(menu->graphicsProxyWidget(), nullptr);  // not drawn inside the scene
    EXPECT_EQ(menu->geometry().topLeft(),
              cornerMenuPosition(anchor, menu->sizeHint(), menu->screen()->availableGeometry()));
    menu->close();
    // Deferred deletes normally wait for an event loop; this delivers them now so the pointer can
    // be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());  // deletes itself once closed

    // A callback that adds nothing yields no menu, so callers must expect null.
    EXPECT_EQ(newCornerMenu(button, false, [](QMenu&) {}), nullptr);
}

TEST(CornerMenu, MenusTakeTheCornersSchemeSubmenusToo) {
    ensureWidgetsApplication();
    QWidget owner;
    for (const bool dark : {true, false}) {
        QMenu* submenu = nullptr;
        // This menu is never shown or closed, so the test has to free it.
        std::unique_ptr<QMenu> menu(newCornerMenu(&owner, dark, [&submenu](QMenu& m) {
            m.addAction("Settings\u2026");
            submenu = m.addMenu("Switch agent");
            submenu->addAction("Codex");
        }));
        ASSERT_TRUE(menu && submenu);
        for (const QMenu* shown : {menu.get(), submenu}) {
            const QPalette& palette = shown->palette();
            // Lightness runs from 0 to 255. Dark needs a window below 100 and text above 150;
            // light needs the opposite of both.
            EXPECT_EQ(palette.color(QPalette::Window).lightness() < 100, dark) << dark;
            EXPECT_EQ(palette.color(QPalette::WindowText).lightness() > 150, dark) << dark;
            EXPECT_NE(palette.color(QPalette::Disabled, QPalette::WindowText), palette.color(QPalette::WindowText));
        }
    }
}
