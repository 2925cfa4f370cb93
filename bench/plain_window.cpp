// The yardstick for the app's start: a plain Qt program that shows a window
// of the corner's name, size and kind, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Perchlight Corner"));
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    window.resize(240, 240);
    window.show();
    return application.exec();
}
