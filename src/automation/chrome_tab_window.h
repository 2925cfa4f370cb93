#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace perchlight {

class ChromeTabCloseModel;
class SettingsButton;

// The Chrome tab picker: a small window built once and reused, showing the
// model's tabs with a search field and closing the chosen one. Tab titles and
// addresses come from web pages, so they are shown as plain text only.
class ChromeTabWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 470;
    static constexpr int windowHeight = 500;

    explicit ChromeTabWindow(ChromeTabCloseModel& model, QWidget* parent = nullptr);

    // Fresh search, centred on its screen, raised and focused.
    void present();

    QString search() const;
    void setSearch(const QString& text);
    // What the list shows now, for tests.
    QStringList listedTitles() const;
    bool closeTabEnabled() const;
    QString statusText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void render();
    void renderList();

    ChromeTabCloseModel& model_;
    QLabel* subtitle_;
    QLineEdit* search_;
    QStackedWidget* area_;
    QLabel* busyText_;
    QListWidget* list_;
    QLabel* emptyText_;
    QLabel* error_;
    SettingsButton* refresh_;
    SettingsButton* closeTab_;
    bool rendering_ = false;
};

}  // namespace perchlight
