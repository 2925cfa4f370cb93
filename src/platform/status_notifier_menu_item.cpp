/*
 * Keeps one tray item registered with whichever StatusNotifierWatcher currently owns its bus name,
 * and reports whether a host is there to show it. start() exports the item and menu, subscribes to
 * the watcher's changes, then asks for a bus name and the watcher's owner; registration goes out
 * once both answers are in, in either order. Each registration the watcher accepts starts a
 * delayed look at its list, which can lead to a bounded number of further registrations. Replies
 * arrive through callbacks on the event loop, so two generation counters tell a current answer
 * from one overtaken by a newer event. Host requests come in through the adaptor, which turns them
 * into calls on the item.
 */
#include "platform/status_notifier_menu_item.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QtEndian>

#include "platform/device_pixel_point.h"
#include "platform/platform_log.h"
#include "platform/status_notifier_item_adaptor.h"

namespace perchlight {

// Marshals as (iiay). Qt derives the type's signature from what this operator writes, so a change
// of field, type or order here changes the wire format and must be matched in the reading
// operator.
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
// Marshals as (sa(iiay)ss); the nested pixmap list relies on the pixmap type being registered
// already.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}
// Registration with Qt D-Bus needs a reading operator as well as a writing one, and it must take
// the fields in the same order.
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

namespace {

constexpr const char* statusNotifierItemPath = "/StatusNotifierItem";
constexpr const char* statusNotifierMenuPath = "/MenuBar";
constexpr const char* statusNotifierWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* statusNotifierWatcherPath = "/StatusNotifierWatcher";
// Builds a call without sending it; the caller streams in the arguments. The watcher's interface
// has the same name as its service, hence the constant used twice.
QDBusMessage statusNotifierWatcherCall(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(statusNotifierWatcherName),
                                                       QString::fromLatin1(statusNotifierWatcherPath),
                                                       QString::fromLatin1(statusNotifierWatcherName), method);
    // A watcher the bus could start on demand is not one that stands.
    call.setAutoStartService(false);
    return call;
}

// Addresses the bus daemon itself, which hands out names and knows their owners, rather than a
// peer on the bus.
QDBusMessage busDaemonCall(const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    return call;
}

// Renders the icon once for each listed size so that a host can pick the nearest. A null icon
// gives an empty list, and a size that yields no image is left out.
StatusNotifierPixmaps statusNotifierPixmapsOf(const QIcon& icon) {
    StatusNotifierPixmaps pixmaps;
    if (icon.isNull()) return pixmaps;
    for (const int size : {16, 22, 24, 32, 48}) {
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        // The size comes from the image, not from the size asked for, because QIcon may return a
        // smaller pixmap than requested.
        StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel, so 22 by 22 takes 1936 bytes; the loops below write exactly width *
        // height 32-bit values and fill the buffer to its end.
        pixmap.pixels.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // An ARGB32 pixel is a number in host byte order, so 0x80FF0000 lies reversed in
            // memory on a little-endian machine. Conversion makes the bytes 80 FF 00 00, alpha
            // first, on either kind.
            for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(line[x]);
        }
        pixmaps.push_back(pixmap);
    }
    return pixmaps;
}

// Tries to register an item the watcher took but does not list. GNOME's
// extension was seen to drop two registrations in a row after a restart.
constexpr int trayItemReRegistrationsMax = 5;

// The peer did not answer in time (as opposed to answering with an error).
bool isMissedDeadline(const QDBusMessage& reply) {
    // Both names are checked because either can stand for a missing answer. A normal reply has an
    // empty error name and so gives false.
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

}  // namespace

StatusNotifierMenuItemAdaptor::StatusNotifierMenuItemAdaptor(StatusNotifierMenuItem* item)
    : QDBusAbstractAdaptor(item), item_(item) {
    // Keeps Qt from connecting the item's signals to adaptor signals of the same name; a change
    // signal goes out only if it is emitted on the adaptor.
    setAutoRelaySignals(false);
}
QString StatusNotifierMenuItemAdaptor::id() const { return item_->description().id; }
QString StatusNotifierMenuItemAdaptor::title() const { return item_->description().title; }
// Renders all sizes anew on each read; nothing is cached, so the cost is paid whenever a host
// fetches the property.
StatusNotifierPixmaps StatusNotifierMenuItemAdaptor::iconPixmap() const {
    return statusNotifierPixmapsOf(item_->description().icon);
}
StatusNotifierToolTip StatusNotifierMenuItemAdaptor::toolTip() const {
    // The description's single string goes in the title field; icon name, pixmaps and body text
    // stay empty.
    return {QString(), {}, item_->description().toolTip, QString()};
}
// Hosts send the click in the display server's pixels; the menu opens in Qt's.
void StatusNotifierMenuItemAdaptor::Activate(int x, int y) { item_->popUpAt(logicalPointOfDevicePixel(QPoint(x, y))); }
// Does the same as Activate, so the menu opens whichever of the two a host calls.
void StatusNotifierMenuItemAdaptor::ContextMenu(int x, int y) {
    item_->popUpAt(logicalPointOfDevicePixel(QPoint(x, y)));
}
void StatusNotifierMenuItemAdaptor::ProvideXdgActivationToken(const QString& token) {
    item_->provideActivationToken(token);
}

// Prepares the object without talking to the bus; that waits for start(), which lets the owner
// connect to the signals first and so catch the first answer.
StatusNotifierMenuItem::StatusNotifierMenuItem(Description description, DBusMenuExporter::Source menu,
                                               std::function<void(QPoint)> popUpAt, QDBusConnection connection,
                                               QObject* parent)
    : QObject(parent),
      description_(std::move(description)),
      popUpAt_(std::move(popUpAt)),
      connection_(std::move(connection)),
      menu_(new DBusMenuExporter(std::move(menu), this)),
      listingCheck_(new QTimer(this)) {
    constexpr int listingCheckDelayMs = 4000;
    listingCheck_->setSingleShot(true);
    listingCheck_->setInterval(listingCheckDelayMs);
    connect(listingCheck_, &QTimer::timeout, this, &StatusNotifierMenuItem::checkListing);
    // The order matters: the list and the tool tip both contain pixmaps, and Qt needs the
    // element's signature to work out theirs.
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    // The pointer is not kept because the item owns the adaptor as its child. It has to exist
    // before start() registers the object, which exports adaptors only.
    new StatusNotifierMenuItemAdaptor(this);
    // Qt numbers its own items from 1; 0 is never one of them.
    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-0").arg(QCoreApplication::applicationPid());
}

// Undoes what start() put on the bus. The path is freed only if this object still holds it, and
// the name only if it was granted: after a refusal serviceName_ is the connection's unique name,
// which cannot be released.
StatusNotifierMenuItem::~StatusNotifierMenuItem() {
    if (!exported_ || !connection_.isConnected()) return;
    if (connection_.objectRegisteredAt(statusNotifierItemPath) == this)
        connection_.unregisterObject(statusNotifierItemPath);
    // Watchers drop the item when its name goes; nothing waits for the answer.
    if (nameOwned_ && serviceName_ != connection_.baseService())
        connection_.send(busDaemonCall(QStringLiteral("ReleaseName")) << serviceName_);
}

void StatusNotifierMenuItem::start() {
    // A second call after a successful start does nothing. The failures below leave exported_
    // false, so start() may be called again after them.
    if (exported_ || !connection_.isConnected()) {
        if (!connection_.isConnected()) {
            qCWarning(platformLog()) << "no tray item: no session bus:" << connection_.lastError().message();
            // Counts as the first answer, so hostChanged(false) is emitted and a listener need not
            // wait for a bus that is not there.
            setHostRegistered(false);
        }
        return;
    }
    if (!connection_.registerObject(statusNotifierItemPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(platformLog()) << "no tray item: cannot register it on the session bus:"
                                 << connection_.lastError().message();
        setHostRegistered(false);
        return;
    }
    exported_ = true;
    menu_->exportOn(connection_, QString::fromLatin1(statusNotifierMenuPath));

    // Watching the owner covers arrival, departure and a direct handover from one owner to
    // another. It is set up before GetNameOwner is sent, so that a change in between is not
    // missed.
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(statusNotifierWatcherName), connection_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { watcherOwnerChanged(newOwner); });
    const QString watcherName = QString::fromLatin1(statusNotifierWatcherName);
    const QString watcherPath = QString::fromLatin1(statusNotifierWatcherPath);
    // QDBusConnection takes receivers by their string signature, so these three must stay declared
    // as slots; a renamed slot would fail at run time, not at compile time.
    connection_.connect(watcherName, watcherPath, watcherName, QStringLiteral("StatusNotifierHostRegistered"), this,
                        SLOT(hostRegisteredSignal()));
    connection_.connect(watcherName, watcherPath, watcherName, QStringLiteral("StatusNotifierHostUnregistered"), this,
                        SLOT(hostUnregisteredSignal()));
    connection_.connect(watcherName, watcherPath, watcherName, QStringLiteral("StatusNotifierItemRegistered"), this,
                        SLOT(itemRegisteredSignal(QString)));

    // The name first: a watcher told of the item reads it at once.
    constexpr uint doNotQueue = 4;
    // With the do-not-queue flag a name held by someone else is refused at once instead of leaving
    // this connection waiting in line for it.
    watchReply(
        busDaemonCall(QStringLiteral("RequestName")) << serviceName_ << doNotQueue, [this](const QDBusMessage& reply) {
            constexpr uint primaryOwner = 1;
            constexpr uint alreadyOwner = 4;
            const uint answer = reply.arguments().value(0).toUInt();
            // An error reply and a refusal are treated alike: an answer of 3, the name exists
            // elsewhere, leads to the fallback just as a failed call does.
            if (reply.type() != QDBusMessage::ReplyMessage || (answer != primaryOwner && answer != alreadyOwner)) {
                // Watchers take an item by its connection's own name as well.
                qCDebug(platformLog()) << "tray item name" << serviceName_ << "not given:" << reply.errorMessage()
                                       << answer;
                serviceName_ = connection_.baseService();
            }
            // True on both paths, since a connection's unique name is its own without asking. If
            // the watcher's presence is not known yet, the call below returns at once and
            // watcherOwnerChanged() registers later.
            nameOwned_ = true;
            registerWithWatcher();
        });
    // The bus answers with an error when nobody owns the name; that becomes an empty owner, which
    // watcherOwnerChanged() reads as absent. The captured counter starts at 0, so an owner change
    // seen first makes it 1 and this answer is dropped.
    watchReply(busDaemonCall(QStringLiteral("GetNameOwner")) << QString::fromLatin1(statusNotifierWatcherName),
               [this, generation = watcherGeneration_](const QDBusMessage& reply) {
                   // A change of owner seen meanwhile is newer than this answer.
                   if (generation != watcherGeneration_) return;
                   watcherOwnerChanged(
                       reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString());
               });
}

// Handles the first answer and each later change of owner. When one watcher directly replaces
// another, presence stays true and watcherChanged is not emitted, yet the item still registers
// with the new one and asks about its host.
void StatusNotifierMenuItem::watcherOwnerChanged(const QString& newOwner) {
    // Raised before any new call is made, so pending replies from the previous watcher no longer
    // match while the calls below capture the new value.
    ++watcherGeneration_;
    const bool present = !newOwner.isEmpty();
    qCDebug(platformLog()) << "StatusNotifierWatcher" << (present ? "present:" : "gone") << newOwner;
    // An unset optional differs from both true and false, so the first answer is announced even
    // when it is false.
    const bool changed = watcherPresent_ != present;
    watcherPresent_ = present;
    if (changed) emit watcherChanged(present);
    if (!present) {
        hostAnswerMissed_ = false;
        // Without a watcher there is no list to look at; a new one gets its own check after
        // registration.
        listingCheck_->stop();
        setHostRegistered(false);
        return;
    }
    registerWithWatcher();
    askWhetherHostRegistered();
}

// Reads the watcher's host property. Until the answer comes hostRegistered_ keeps its last value,
// so listeners see no passing false.
void StatusNotifierMenuItem::askWhetherHostRegistered() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(statusNotifierWatcherName), QString::fromLatin1(statusNotifierWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(statusNotifierWatcherName) << QStringLiteral("IsStatusNotifierHostRegistered");
    call.setAutoStartService(false);
    hostAnswerMissed_ = false;
    // Captures both counters because either event can overtake the question: a new watcher, or a
    // host signal from the same one.
    watchReply(call,
               [this, generation = watcherGeneration_, hostSignals = hostSignalGeneration_](const QDBusMessage& reply) {
                   // An answer from an earlier watcher, or older than a host signal, is stale.
                   if (generation == watcherGeneration_ && hostSignals == hostSignalGeneration_) hostAnswered(reply);
               });
}

void StatusNotifierMenuItem::hostAnswered(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // Properties.Get wraps its result in a variant, hence the two steps of unwrapping; an
        // empty or unconvertible value ends as false.
        setHostRegistered(qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool());
        return;
    }
    if (isMissedDeadline(reply)) {
        // Busy, not without a host: what it says later decides.
        qCWarning(platformLog()) << "the tray's StatusNotifierWatcher has not said in" << callDeadlineMs_ / 1000.0
                                 << "s whether it shows items; waiting for it";
        // Lets itemRegisteredSignal() ask again later. hostRegistered_ is left alone, so a missed
        // deadline does not turn into a report of no host.
        hostAnswerMissed_ = true;
        emit hostAnswerLate();
        return;
    }
    // A watcher without the property shows no item.
    qCDebug(platformLog()) << "StatusNotifierWatcher did not say whether a host is registered:" << reply.errorName()
                           << reply.errorMessage();
    setHostRegistered(false);
}

void StatusNotifierMenuItem::registerWithWatcher(bool retry) {
    // Both conditions must hold, and an unset presence fails the first. Each event that makes one
    // of them true calls here, so the later one sends the registration.
    if (watcherPresent_ != true || !nameOwned_) return;
    if (!retry) reRegistrations_ = 0;
    watchReply(statusNotifierWatcherCall(QStringLiteral("RegisterStatusNotifierItem")) << serviceName_,
               [this, generation = watcherGeneration_](const QDBusMessage& reply) {
                   // Three outcomes: acceptance schedules a look at the list, a missed deadline
                   // sends nothing more, and any other error is logged without another try.
                   if (reply.type() == QDBusMessage::ReplyMessage) {
                       qCDebug(platformLog()) << "tray item registered as" << serviceName_;
                       // Taken is not yet kept: looked for a little later.
                       if (generation == watcherGeneration_) scheduleListingCheck();
                   } else if (isMissedDeadline(reply)) {
                       // Sent once: a busy watcher still takes it when it gets to it, and says so.
                       qCWarning(platformLog()) << "the tray's StatusNotifierWatcher has not taken the item in"
                                                << callDeadlineMs_ / 1000.0 << "s; it may still";
                   } else if (watcherPresent_ == true) {
                       // Logged only while a watcher stands; an error left by one that has gone
                       // needs no warning.
                       qCWarning(platformLog())
                           << "the tray did not take the item:" << reply.errorName() << reply.errorMessage();
                   }
               });
}

// On a running timer this also restarts the wait with the new length.
void StatusNotifierMenuItem::setListingCheckDelay(int milliseconds) { listingCheck_->setInterval(milliseconds); }

void StatusNotifierMenuItem::scheduleListingCheck() {
    // Starting the running single-shot timer again restarts its wait, so a registration and a host
    // signal close together lead to one check, counted from the later.
    if (watcherPresent_ != true || !nameOwned_) return;
    listingCheck_->start();
}

void StatusNotifierMenuItem::checkListing() {
    // Checked again because the state may have changed while the timer ran.
    if (watcherPresent_ != true || !nameOwned_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(statusNotifierWatcherName), QString::fromLatin1(statusNotifierWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(statusNotifierWatcherName) << QStringLiteral("RegisteredStatusNotifierItems");
    call.setAutoStartService(false);
    // An active timer means a newer check is already due. Acting on this older list as well could
    // register the item a second time, so the answer is left to the later check.
    watchReply(call, [this, generation = watcherGeneration_](const QDBusMessage& reply) {
        // A later watcher is asked anew after its own registration.
        if (generation == watcherGeneration_ && !listingCheck_->isActive()) listingAnswered(reply);
    });
}

// Decides whether the item was kept. A missing item goes round from registration through
// acceptance, delay and list back to here: with a limit of 5, the first registration and five more
// are sent, and a sixth list without the item ends the attempts.
void StatusNotifierMenuItem::listingAnswered(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Busy, or a watcher that keeps no list: nothing says the item is gone.
        qCDebug(platformLog()) << "the tray's StatusNotifierWatcher did not list its items:" << reply.errorName()
                               << reply.errorMessage();
        return;
    }
    // An empty list is a valid answer and counts as the item being missing, unlike the error
    // replies handled above.
    const QStringList items = qdbus_cast<QStringList>(qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant());
    if (listsThisItem(items)) {
        if (reRegistrations_ > 0) qCDebug(platformLog()) << "the tray's StatusNotifierWatcher lists the item now";
        // A later loss gets the full number of tries again.
        reRegistrations_ = 0;
        return;
    }
    if (reRegistrations_ >= trayItemReRegistrationsMax) {
        qCWarning(platformLog()) << "the tray's StatusNotifierWatcher still does not list the item after"
                                 << reRegistrations_ << "registrations; no icon until the tray restarts";
        return;
    }
    ++reRegistrations_;
    qCWarning(platformLog()) << "the tray's StatusNotifierWatcher took the item but does not list it; registering it"
                             << "again, try" << reRegistrations_ << "of" << trayItemReRegistrationsMax;
    // Passing true keeps the count; the default would reset it to 0 and the limit would never be
    // reached.
    registerWithWatcher(true);
}

// KDE's watcher names the item with its path, GNOME's by its name alone;
// either may name it by its connection's own name.
bool StatusNotifierMenuItem::listsThisItem(const QStringList& items) const {
    // For the unique name :1.42, the entries ":1.42" and ":1.42/StatusNotifierItem" match, while
    // ":1.421" does not, because a longer entry must go on with a slash.
    const QString unique = connection_.baseService();
    return std::any_of(items.begin(), items.end(), [&](const QString& item) {
        for (const QString& name : {serviceName_, unique}) {
            // The test for an empty name matters: without it any entry starting with a slash would
            // match.
            if (!name.isEmpty() && (item == name || item.startsWith(name + QLatin1Char('/')))) return true;
        }
        return false;
    });
}

void StatusNotifierMenuItem::hostRegisteredSignal() {
    // Marks a host question still under way as older than this signal, so a late "no" cannot undo
    // the value set here.
    ++hostSignalGeneration_;
    hostAnswerMissed_ = false;
    setHostRegistered(true);
    // A host that restarted reads the watcher's list: the item must be on it.
    reRegistrations_ = 0;
    // Gives the host time to settle and the watcher time to update its list before the look.
    scheduleListingCheck();
}

// Another host may still be there: the watcher says.
void StatusNotifierMenuItem::hostUnregisteredSignal() {
    // Raised before asking, so that the new question captures the new count; the other way round
    // its own answer would be thrown away as stale.
    ++hostSignalGeneration_;
    askWhetherHostRegistered();
}

// KDE's watcher names the item with its path, GNOME's by its name alone.
void StatusNotifierMenuItem::itemRegisteredSignal(const QString& service) {
    // The signal comes for other programs' items too. The slash keeps a longer name that merely
    // begins with this one from matching.
    if (service != serviceName_ && !service.startsWith(serviceName_ + QLatin1Char('/'))) return;
    // In the usual case the host question was answered or is still pending, and asking again would
    // add nothing.
    if (!hostAnswerMissed_) return;
    // The watcher took the item after all: it answers now.
    qCDebug(platformLog()) << "tray item registered late as" << serviceName_;
    askWhetherHostRegistered();
}

void StatusNotifierMenuItem::setHostRegistered(bool registered) {
    // Drops repeats but lets the first answer through even when it is false, because an unset
    // optional equals neither value.
    if (hostRegistered_ == registered) return;
    // Stored before the signal goes out, so a listener that calls hostRegistered() reads the new
    // value.
    hostRegistered_ = registered;
    qCDebug(platformLog()) << "tray host" << (registered ? "registered" : "none");
    emit hostChanged(registered);
}

// Sends the call without blocking and runs the callback once, with a reply or with an error that
// includes a missed deadline. Callbacks must therefore check the message type before trusting the
// arguments. The deadline is read at sending, so a later setCallDeadline() affects only later
// calls.
void StatusNotifierMenuItem::watchReply(const QDBusMessage& call, std::function<void(const QDBusMessage&)> answered) {
    // Parented to the item: an answer that comes after it is gone is dropped.
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, callDeadlineMs_), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                // Deferred because the watcher is still emitting its own signal here; deleting it
                // at once would destroy it in use.
                finished->deleteLater();
                answered(finished->reply());
            });
}

void StatusNotifierMenuItem::popUpAt(QPoint point) const {
    // Calling an empty std::function throws, so an item built without a callback ignores clicks.
    if (popUpAt_) popUpAt_(point);
}

void StatusNotifierMenuItem::provideActivationToken(const QString& token) {
    // An empty token could activate nothing, so listeners are not told of it.
    if (token.isEmpty()) return;
    emit activationTokenProvided(token);
}

}  // namespace perchlight
