/*
 * Checks that KeyedRows matches a layout's widgets to a list of keys, making, moving and removing
 * rows while the widget of a surviving key stays the same. The rows share their layout with a
 * header and a footer that must keep their places. Every sync passes the full list of keys in the
 * wanted order, and a row absent from it is dropped.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "settings/keyed_rows.h"
#include "settings_test_support.h"

using namespace perchlight;
using perchlight::testing::app;

namespace {

// Reads the object names in layout order, skipping items that hold no widget, such as spacers.
QStringList order(QVBoxLayout* layout) {
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget()) names << widget->objectName();
    return names;
}

}  // namespace

TEST(KeyedRowsTest, KeepsEachRowByIdentityThroughMovesArrivalsAndDepartures) {
    app();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* header = new QWidget;
    header->setObjectName("header");
    layout->addWidget(header);
    auto* footer = new QWidget;
    footer->setObjectName("footer");
    layout->addWidget(footer);
    // The 1 is the layout position of the first row, just after the header; the footer is pushed
    // down as rows arrive.
    KeyedRows<std::string, QLineEdit> rows(layout, 1);
    int made = 0;
    std::vector<std::string> updated;
    // Names each field after its key so that order() can show where it ended up, and counts the
    // calls to reveal rows made needlessly.
    const auto make = [&](const std::string& key) {
        ++made;
        auto* field = new QLineEdit;
        field->setObjectName(QString::fromStdString(key));
        return field;
    };
    const auto update = [&](const std::string& key, QLineEdit*) { updated.push_back(key); };

    // Four keys give three rows: the second "b" neither makes another field nor runs update again,
    // and the first one sets its position.
    rows.sync({"a", "b", "c", "b"}, make, update);  // a repeated key counts once
    EXPECT_EQ(made, 3);
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(order(layout), (QStringList{"header", "a", "b", "c", "footer"}));
    window.show();
    QApplication::setActiveWindow(&window);
    // A plain pointer is kept on purpose, as the later comparison needs the address of the
    // original field.
    QLineEdit* b = rows.find("b");
    b->setText("typed");
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());

    // "a" goes, "d" comes, "b" moves: b is the same field, still focused and still holding its text.
    QPointer<QLineEdit> a = rows.find("a");
    // Only "d" is new, so made goes from 3 to 4. The update function may be left out.
    rows.sync({"c", "d", "b"}, make);
    EXPECT_EQ(made, 4);
    EXPECT_EQ(rows.find("b"), b);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(b->text(), "typed");
    EXPECT_EQ(order(layout), (QStringList{"header", "c", "d", "b", "footer"}));
    // rows() follows the order of the keys just passed, not the order in which the fields were
    // made.
    EXPECT_EQ(rows.rows(), (std::vector<QLineEdit*>{rows.find("c"), rows.find("d"), b}));
    EXPECT_EQ(rows.find("a"), nullptr);
    // The gone row is hidden at once and deleted once the current event is handled.
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isHidden());
    // Sends the pending deletion by hand, as no event loop is running; before this call the field
    // still exists, though hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(a);

    // An empty list removes the remaining rows but leaves the widgets around them alone.
    rows.sync({}, make);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(order(layout), (QStringList{"header", "footer"}));
}
