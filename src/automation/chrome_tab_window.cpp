/*
 * Shows the Chrome tab picker and passes clicks and keys on to its model. The window keeps the
 * search text itself and reads the tabs, selection and status from the model: changed leads to
 * render, which updates the labels and pages and then has renderList rebuild the rows. Refresh,
 * Close Tab and a new selection only call the model, whose signal brings the result back here.
 * Cancel, Escape and closing the window go through the model's dismiss, which hides the window
 * through onDismiss.
 */
#include "automation/chrome_tab_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "automation/chrome_tab_close_model.h"
#include "cards/literal_text.h"
#include "settings/settings_appearance.h"
#include "cards/card_style.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"

namespace perchlight {

namespace {

QLabel* plainLabel(const QString& text, double size, QFont::Weight weight = QFont::Normal,
                   SettingsColor color = SettingsColor::primaryText) {
    QLabel* label = settingsLabel(text, size, weight, color);
    // Tab titles come from web pages; as plain text, markup in them is shown as written instead of
    // being rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One tab: title (with the "Similar title" badge), address, position.
QWidget* tabRow(const ChromeTab& tab, const std::string& mediaTitle) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(6, 5, 6, 5);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    QLabel* title = plainLabel(tab.title.empty() ? QStringLiteral("Untitled tab") : QString::fromStdString(tab.title),
                               12, QFont::Medium);
    title->setWordWrap(true);
    // Wrapped text may take two lines at most, so one long title can't stretch its row.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    top->addWidget(title, 1);
    if (tab.resembles(mediaTitle))
        top->addWidget(plainLabel(QStringLiteral("Similar title"), 9, QFont::Normal, SettingsColor::secondaryText));
    layout->addLayout(top);
    const QString url = QString::fromStdString(tab.url);
    QLabel* address = plainLabel(url, 11, QFont::Normal, SettingsColor::secondaryText);
    // Cutting in the middle keeps the host at the start and the end of the path readable; the tool
    // tip gets the whole address.
    address->setText(address->fontMetrics().elidedText(url, Qt::ElideMiddle, ChromeTabWindow::windowWidth - 70));
    setLiteralToolTip(address, url);
    layout->addWidget(address);
    layout->addWidget(plainLabel(QStringLiteral("Window %1 \u00B7 Tab %2").arg(tab.windowNumber).arg(tab.tabNumber), 10,
                                 QFont::Normal, SettingsColor::disabledText));
    row->setAccessibleName(QString::fromStdString(tab.title) + QStringLiteral(", ") + url);
    return row;
}

}  // namespace

ChromeTabWindow::ChromeTabWindow(ChromeTabCloseModel& model, QWidget* parent)
    : QWidget(parent, kitUtilityWindowFlags), model_(model) {
    setWindowTitle(QStringLiteral("Perchlight \u00B7 Chrome"));
    setFixedSize(windowWidth, windowHeight);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* mark = new SettingsSymbol("rectangle.badge.xmark", 25, SettingsColor::primaryText, this);
    mark->setFixedColor(attentionColor());
    header->addWidget(mark, 0, Qt::AlignVCenter);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(5);
    headerText->addWidget(plainLabel(QStringLiteral("Close a Chrome tab?"), 19, QFont::DemiBold));
    subtitle_ = plainLabel({}, 12, QFont::Normal, SettingsColor::secondaryText);
    subtitle_->setWordWrap(true);
    headerText->addWidget(subtitle_);
    header->addLayout(headerText, 1);
    layout->addLayout(header);

    QLabel* hint =
        plainLabel(QStringLiteral("Check the title and address before closing. Similar titles appear first."), 11,
                   QFont::Normal, SettingsColor::secondaryText);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search tabs"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);
    // Typing affects the rows, the empty text and the Close Tab button, which renderList covers
    // without a full render.
    connect(search_, &QLineEdit::textChanged, this, [this] { renderList(); });

    // Page 0 is the busy view and page 1 the list; render and statusText rely on this order of
    // adding.
    area_ = new QStackedWidget;
    area_->setMinimumHeight(150);
    auto* busy = new QWidget;
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->setSpacing(10);
    busyLayout->addStretch();
    auto* progress = new QProgressBar;
    // An empty range makes the bar show ongoing work without a percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(120);
    progress->setTextVisible(false);
    busyLayout->addWidget(progress, 0, Qt::AlignHCenter);
    busyText_ = plainLabel({}, 12, QFont::Normal, SettingsColor::secondaryText);
    busyLayout->addWidget(busyText_, 0, Qt::AlignHCenter);
    busyLayout->addStretch();
    area_->addWidget(busy);

    auto* listPage = new QWidget;
    // The list and the empty text share one grid cell, so the text lies over the list, and mouse
    // events pass through it.
    auto* listLayout = new QGridLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    listLayout->addWidget(list_, 0, 0);
    emptyText_ = plainLabel({}, 12, QFont::Normal, SettingsColor::secondaryText);
    emptyText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    listLayout->addWidget(emptyText_, 0, 0, Qt::AlignCenter);
    area_->addWidget(listPage);
    layout->addWidget(area_, 1);
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing and refilling the list also moves the current item; without this test a rebuild
        // would overwrite the model's selection and set off another render.
        if (rendering_) return;
        model_.select(item ? std::optional<std::string>(item->data(Qt::UserRole).toString().toStdString())
                           : std::nullopt);
    });

    error_ = plainLabel({}, 11, QFont::Normal, SettingsColor::destructive);
    error_->setWordWrap(true);
    layout->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    refresh_ = new SettingsButton(QStringLiteral("Refresh"));
    auto* cancel = new SettingsButton(QStringLiteral("Cancel"));
    closeTab_ = new SettingsButton(QStringLiteral("Close Tab"));
    closeTab_->setDestructive(true);
    // With this off, Return on a focused button doesn't click it, in line with keyPressEvent.
    for (SettingsButton* button : {refresh_, cancel, closeTab_}) button->setAutoDefault(false);
    buttons->addWidget(refresh_);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(closeTab_);
    layout->addLayout(buttons);
    connect(refresh_, &QPushButton::clicked, this, [this] { model_.refresh(); });
    connect(cancel, &QPushButton::clicked, this, [this] { model_.dismiss(); });
    connect(closeTab_, &QPushButton::clicked, this, [this] { model_.closeSelectedTab(); });

    model_.onDismiss = [this] { hide(); };
    connect(&model_, &ChromeTabCloseModel::changed, this, &ChromeTabWindow::render);
    // The window colour is read in render, so a switch between light and dark needs one too.
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, &ChromeTabWindow::render);
    render();
}

void ChromeTabWindow::present() {
    // A search left from the last showing would hide tabs of the new one.
    search_->clear();
    render();
    presentUtilityWindow(this);
}

QString ChromeTabWindow::search() const { return search_->text(); }
void ChromeTabWindow::setSearch(const QString& text) { search_->setText(text); }
bool ChromeTabWindow::closeTabEnabled() const { return closeTab_->isEnabled(); }
// isVisible is false while the window itself is hidden, so on the list page this is then blank
// even when no tabs are listed.
QString ChromeTabWindow::statusText() const {
    return area_->currentIndex() == 0 ? busyText_->text() : (emptyText_->isVisible() ? emptyText_->text() : QString());
}

QStringList ChromeTabWindow::listedTitles() const {
    QStringList titles;
    // The stored title is returned, so an untitled tab gives an empty string rather than the row's
    // placeholder.
    for (int i = 0; i < list_->count(); ++i) titles << list_->item(i)->data(Qt::UserRole + 1).toString();
    return titles;
}

void ChromeTabWindow::render() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kitColor(SettingsColor::windowBackground));
    setPalette(palette);

    subtitle_->setText(
        QStringLiteral("Choose the tab for \u201C%1\u201D.").arg(QString::fromStdString(model_.mediaTitle())));
    subtitle_->setMaximumHeight(subtitle_->fontMetrics().lineSpacing() * 2);
    search_->setEnabled(!model_.isBusy());
    refresh_->setEnabled(!model_.isBusy());
    area_->setCurrentIndex(model_.isBusy() ? 0 : 1);
    busyText_->setText(model_.isClosing() ? QStringLiteral("Closing tab\u2026")
                                          : QStringLiteral("Reading Chrome tabs\u2026"));
    error_->setVisible(model_.error().has_value());
    error_->setText(QString::fromStdString(model_.error().value_or("")));
    renderList();
}

void ChromeTabWindow::renderList() {
    // Set until the rebuild is over, so that the list's own signals don't reach the model.
    rendering_ = true;
    const std::string search = search_->text().toStdString();
    const std::vector<ChromeTab> shown = filteredChromeTabs(model_.tabs(), search);
    list_->clear();
    for (const ChromeTab& tab : shown) {
        auto* item = new QListWidgetItem(list_);
        // The id comes back in the selection handler, the title in listedTitles.
        item->setData(Qt::UserRole, QString::fromStdString(tab.id()));
        item->setData(Qt::UserRole + 1, QString::fromStdString(tab.title));
        QWidget* row = tabRow(tab, model_.mediaTitle());
        // The list sizes rows from the item, not from the widget set on it.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        // clear dropped the current item, so it is set again from the model; a selected tab the
        // search hides stays selected in the model but can't be closed with the button.
        if (model_.selectedID() == tab.id()) list_->setCurrentItem(item);
    }
    emptyText_->setVisible(shown.empty());
    emptyText_->setText(model_.error() ? QStringLiteral("Unable to read tabs.") : QStringLiteral("No tabs found."));
    closeTab_->setEnabled(model_.canClose(search));
    rendering_ = false;
}

void ChromeTabWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // This cancels a running operation as well as hiding the window.
        model_.dismiss();
        return;
    }
    // Return chooses nothing: closing a tab always takes the button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QWidget::keyPressEvent(event);
}

void ChromeTabWindow::closeEvent(QCloseEvent* event) {
    // Closing from the title bar must also tell the model, or it would stay presented and its
    // operation would run on.
    model_.dismiss();
    QWidget::closeEvent(event);
}

}  // namespace perchlight
