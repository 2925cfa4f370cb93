#include "platform/status_notifier_menu_item.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QtEndian>

#include "platform/platform_log.h"
#include "platform/status_notifier_item_adaptor.h"

namespace perchlight {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

namespace {

constexpr const char* statusNotifierItemPath = "/StatusNotifierItem";

StatusNotifierPixmaps statusNotifierPixmapsOf(const QIcon& icon) {
    StatusNotifierPixmaps pixmaps;
    if (icon.isNull()) return pixmaps;
    for (const int size : {16, 22, 24, 32, 48}) {
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
        pixmap.pixels.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(line[x]);
        }
        pixmaps.push_back(pixmap);
    }
    return pixmaps;
}

}  // namespace

StatusNotifierMenuItemAdaptor::StatusNotifierMenuItemAdaptor(StatusNotifierMenuItem* item)
    : QDBusAbstractAdaptor(item), item_(item) {
    setAutoRelaySignals(false);
}
QString StatusNotifierMenuItemAdaptor::id() const { return item_->description().id; }
QString StatusNotifierMenuItemAdaptor::title() const { return item_->description().title; }
StatusNotifierPixmaps StatusNotifierMenuItemAdaptor::iconPixmap() const {
    return statusNotifierPixmapsOf(item_->description().icon);
}
StatusNotifierToolTip StatusNotifierMenuItemAdaptor::toolTip() const {
    return {QString(), {}, item_->description().toolTip, QString()};
}
void StatusNotifierMenuItemAdaptor::Activate(int x, int y) { item_->popUpAt(QPoint(x, y)); }
void StatusNotifierMenuItemAdaptor::ContextMenu(int x, int y) { item_->popUpAt(QPoint(x, y)); }

StatusNotifierMenuItem::StatusNotifierMenuItem(Description description, std::function<void(QPoint)> popUpAt,
                                               QObject* parent)
    : QObject(parent), description_(std::move(description)), popUpAt_(std::move(popUpAt)) {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    new StatusNotifierMenuItemAdaptor(this);
}

StatusNotifierMenuItem::~StatusNotifierMenuItem() {
    if (connectionName_.isEmpty()) return;
    QDBusConnection connection(connectionName_);
    if (connection.isConnected() && connection.objectRegisteredAt(statusNotifierItemPath) == this) {
        connection.unregisterObject(statusNotifierItemPath);
    }
}

bool StatusNotifierMenuItem::take() {
    // Qt numbers its items from 1 for the process; the newest is the one shown last.
    constexpr int itemsLookedFor = 64;
    const qint64 pid = QCoreApplication::applicationPid();
    for (int number = itemsLookedFor; number >= 1; --number) {
        const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(pid).arg(number);
        QDBusConnection connection(name);
        if (!connection.isConnected()) continue;
        QObject* qtItem = connection.objectRegisteredAt(statusNotifierItemPath);
        if (!qtItem || qtItem == this) continue;
        connection.unregisterObject(statusNotifierItemPath);
        if (!connection.registerObject(statusNotifierItemPath, this, QDBusConnection::ExportAdaptors)) {
            qCWarning(platformLog()) << "cannot register the tray item on" << name << ":"
                                     << connection.lastError().name();
            connection.registerObject(statusNotifierItemPath, qtItem, QDBusConnection::ExportAdaptors);
            return false;
        }
        connectionName_ = name;
        // Hosts read the item again on these.
        auto* adaptor = findChild<StatusNotifierMenuItemAdaptor*>();
        emit adaptor->NewIcon();
        emit adaptor->NewToolTip();
        emit adaptor->NewStatus(adaptor->status());
        return true;
    }
    qCDebug(platformLog()) << "no StatusNotifierItem of Qt's to take over";
    return false;
}

void StatusNotifierMenuItem::popUpAt(QPoint point) const {
    if (popUpAt_) popUpAt_(point);
}

}  // namespace perchlight
