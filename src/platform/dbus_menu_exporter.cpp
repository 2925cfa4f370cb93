/*
 * Serves the tray menu over com.canonical.dbusmenu: it turns a tree of DBusMenuNode into the
 * protocol's wire types, answers a host's calls and announces changes. The exporter keeps the
 * layout it last read from its source in current_, along with a revision. After construction,
 * refresh is what replaces both, and it signals what differs. The adaptor's methods take the
 * calls, ask the exporter for nodes and build the answers from them. Item actions and notices
 * about submenus are queued, so that they run after the call that caused them.
 */
#include "platform/dbus_menu_exporter.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaObject>

#include "platform/dbus_menu_adaptor.h"
#include "platform/platform_log.h"

namespace perchlight {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is declared up front, so that an item without children still writes a
    // correctly typed empty array.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // Writing the variant comes back to this operator for the child, which is how the whole tree
    // is written. That works only once registerDBusMenuTypes has run.
    for (const DBusMenuLayoutItem& child : item.children) argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    // Children are appended below, so those of a reused item must go first.
    item.children.clear();
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        const QVariant value = child.variant();
        // A nested structure arrives as a QDBusArgument not yet read; the cast runs this operator
        // again on it. A child of another kind is skipped.
        if (value.canConvert<QDBusArgument>()) item.children.push_back(qdbus_cast<DBusMenuLayoutItem>(value));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The order of the streamed fields is the wire format, so each writer and its reader must change
// together, here and in the pairs that follow.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemPropertyNames& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemPropertyNames& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

void registerDBusMenuTypes() {
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
    qDBusRegisterMetaType<DBusMenuItemPropertyNames>();
    qDBusRegisterMetaType<DBusMenuItemPropertyNamesList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    // The type of the `shortcut` property, which dbusMenuProperties puts into a variant.
    qDBusRegisterMetaType<QList<QStringList>>();
}

namespace {

// The protocol marks a mnemonic with an underscore; the label shows as written.
QString dbusMenuLabel(const QString& text) {
    QString label = text;
    // "save_as" is sent as "save__as", which the host shows with a single underscore.
    return label.replace(QLatin1Char('_'), QStringLiteral("__"));
}

// The item's properties, only those named (all for none), defaults left out.
QVariantMap dbusMenuProperties(const DBusMenuNode& node, const QStringList& names) {
    QVariantMap all;
    // A separator carries its type alone; its other fields are not sent.
    if (node.separator) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        all.insert(QStringLiteral("label"), dbusMenuLabel(node.label));
        if (!node.enabled) all.insert(QStringLiteral("enabled"), false);
        if (node.checkable) {
            all.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            // Sent for both states, since leaving it out would not mean unchecked.
            all.insert(QStringLiteral("toggle-state"), node.checked ? 1 : 0);
        }
        if (!node.children.empty()) all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        if (!node.shortcut.isEmpty())
            all.insert(QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList>{node.shortcut}));
    }
    if (names.isEmpty()) return all;
    QVariantMap named;
    for (const QString& name : names) {
        // A name that is unknown, or whose property was left out as a default, is skipped, so the
        // result can be empty.
        if (const auto found = all.constFind(name); found != all.constEnd()) named.insert(name, *found);
    }
    return named;
}

// The pointer leads into `root` and is good only while that tree stands; refresh replaces
// current_, so don't hold one across it.
const DBusMenuNode* dbusMenuNodeIn(const DBusMenuNode& root, int id) {
    // Ids are unique, and a menu a few levels deep: a plain walk serves.
    if (root.id == id) return &root;
    for (const DBusMenuNode& child : root.children) {
        if (const DBusMenuNode* found = dbusMenuNodeIn(child, id)) return found;
    }
    return nullptr;
}

DBusMenuLayoutItem dbusMenuLayoutOf(const DBusMenuNode& node, int depth, const QStringList& names) {
    DBusMenuLayoutItem item{node.id, dbusMenuProperties(node, names), {}};
    // Depth 0 gives the item alone and 1 adds its children. A negative depth only moves further
    // from 0, so it copies the whole tree.
    if (depth == 0) return item;
    for (const DBusMenuNode& child : node.children) item.children.push_back(dbusMenuLayoutOf(child, depth - 1, names));
    return item;
}

// The submenus below `node` that a read to `depth` leaves without their items.
void dbusMenuCutSubmenus(const DBusMenuNode& node, int depth, QList<int>& cut) {
    if (depth <= 0) return;  // none below the cut, or no cut at all
    for (const DBusMenuNode& child : node.children) {
        if (child.children.empty()) continue;
        // At depth 1 the children are sent without their own items, so a child that has some is
        // cut. At depth 2 the same test falls on the grandchildren.
        if (depth == 1) cut.push_back(child.id);
        else dbusMenuCutSubmenus(child, depth - 1, cut);
    }
}

// What changed for the items `before` and `after` both have: a host keeps
// what it read for an id it knows unless told.
void dbusMenuPropertyChanges(const DBusMenuNode& before, const DBusMenuNode& after, DBusMenuItemPropertiesList& updated,
                             DBusMenuItemPropertyNamesList& removed) {
    // The old item is looked up by id in the whole old tree, so one that moved is still compared.
    // A new item has nothing to compare with, and the host learns of it from the layout.
    if (const DBusMenuNode* old = dbusMenuNodeIn(before, after.id)) {
        const QVariantMap was = dbusMenuProperties(*old, {});
        const QVariantMap is = dbusMenuProperties(after, {});
        QVariantMap changed;
        for (auto it = is.constBegin(); it != is.constEnd(); ++it) {
            if (const auto found = was.constFind(it.key()); found == was.constEnd() || *found != it.value())
                changed.insert(it.key(), it.value());
        }
        QStringList gone;
        // A property back at its default is missing from the new map. An item enabled again no
        // longer has `enabled`, so that name is reported as removed instead of being sent as true.
        for (auto it = was.constBegin(); it != was.constEnd(); ++it) {
            if (!is.contains(it.key())) gone.push_back(it.key());
        }
        if (!changed.isEmpty()) updated.push_back({after.id, changed});
        if (!gone.isEmpty()) removed.push_back({after.id, gone});
    }
    // Descends below new items too, as a known item may have moved under one.
    for (const DBusMenuNode& child : after.children) dbusMenuPropertyChanges(before, child, updated, removed);
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(Source source, QObject* parent) : QObject(parent), source_(std::move(source)) {
    registerDBusMenuTypes();
    // The exporter becomes the adaptor's parent and so deletes it.
    auto* adaptor = new DBusMenuAdaptor(this);
    connect(this, &DBusMenuExporter::layoutUpdated, adaptor, &DBusMenuAdaptor::LayoutUpdated);
    connect(this, &DBusMenuExporter::itemsPropertiesUpdated, adaptor, &DBusMenuAdaptor::ItemsPropertiesUpdated);
    // The first layout is taken as the starting point, without a signal or a new revision.
    if (source_.layout) current_ = source_.layout();
}

DBusMenuExporter::~DBusMenuExporter() {
    if (connectionName_.isEmpty()) return;
    QDBusConnection connection(connectionName_);
    // The path may have been given to another object since, which must stay registered.
    if (connection.isConnected() && connection.objectRegisteredAt(path_) == this) connection.unregisterObject(path_);
}

bool DBusMenuExporter::exportOn(const QDBusConnection& connection, const QString& path) {
    QDBusConnection bus = connection;
    // ExportAdaptors puts only the adaptor's interface on the bus, not the exporter's own members.
    if (!bus.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(platformLog()) << "cannot export the tray menu at" << path << ":" << bus.lastError().message();
        return false;
    }
    // Kept only after success: an empty name tells the destructor that there is nothing to
    // unregister.
    connectionName_ = bus.name();
    path_ = path;
    return true;
}

// Calls made before the event loop runs again share one refresh, so a burst of changes reads the
// source once.
void DBusMenuExporter::menuChanged() {
    if (changePending_) return;
    changePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so that a change reported while the source is being read
            // queues another one.
            changePending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

bool DBusMenuExporter::refresh() {
    if (!source_.layout) return false;
    DBusMenuNode now = source_.layout();
    if (now == current_) return false;
    DBusMenuItemPropertiesList updated;
    DBusMenuItemPropertyNamesList removed;
    // Compared before the move below, while the old tree is still there.
    dbusMenuPropertyChanges(current_, now, updated, removed);
    // The new layout and revision are in place before any signal, so that a slot calling back in
    // sees the state being announced.
    current_ = std::move(now);
    ++revision_;
    // The properties first: a host that reads the new revision's shape then
    // already has the right texts and marks for the items it keeps.
    if (!updated.isEmpty() || !removed.isEmpty()) emit itemsPropertiesUpdated(updated, removed);
    emit layoutUpdated(revision_, 0);
    return true;
}

std::optional<DBusMenuNode> DBusMenuExporter::layoutAt(int id) {
    // Reading the source first means the answer shows the menu as it is now; a difference is
    // signalled on the way.
    refresh();
    const DBusMenuNode* node = dbusMenuNodeIn(current_, id);
    if (!node) return std::nullopt;
    // A copy, so that the caller's node outlives a later refresh.
    return *node;
}

// Tells a host about submenus it was just sent without their items, so that it can ask for them.
void DBusMenuExporter::announceCutSubmenus(const DBusMenuNode& node, int depth) {
    QList<int> cut;
    dbusMenuCutSubmenus(node, depth, cut);
    if (cut.isEmpty()) return;
    // Once a revision for each host and submenu: a host that answers the
    // announcement by reading the menu from its top again is not told again.
    if (announcedRevision_ != revision_) {
        announced_.clear();
        announcedRevision_ = revision_;
    }
    // The caller's bus name tells hosts apart; a call from within the process has no message to
    // read and uses an empty name.
    const QString host = calledFromDBus() ? message().service() : QString();
    cut.removeIf([&](int id) {
        const QString key = host + QLatin1Char('/') + QString::number(id);
        // The test also records: an id stays in `cut` the first time this host meets it in a
        // revision and is dropped after that.
        if (announced_.contains(key)) return true;
        announced_.insert(key);
        return false;
    });
    if (cut.isEmpty()) return;
    // Queued: a signal sent inside the call would reach the host before the
    // answer that tells it the submenu exists.
    QMetaObject::invokeMethod(
        this,
        [this, cut] {
            for (const int id : cut) {
                // The menu may have changed while this waited, so ids that are gone are skipped
                // and the revision is the one current now.
                if (dbusMenuNodeIn(current_, id)) emit layoutUpdated(revision_, id);
            }
        },
        Qt::QueuedConnection);
}

// Unlike layoutAt this does not refresh, so a loop over many ids reads one and the same layout.
std::optional<DBusMenuNode> DBusMenuExporter::lastReadNode(int id) const {
    const DBusMenuNode* node = dbusMenuNodeIn(current_, id);
    if (!node) return std::nullopt;
    return *node;
}

// The id is checked against the layout last read. The source then gets its chance to update the
// menu, and the answer says whether the host must read it again.
bool DBusMenuExporter::aboutToShow(int id) {
    if (!dbusMenuNodeIn(current_, id)) return false;
    if (source_.aboutToShow) source_.aboutToShow();
    return refresh();
}

// False means only that the id is unknown; an event name not handled here still counts as
// received.
bool DBusMenuExporter::handleEvent(int id, const QString& eventId) {
    const DBusMenuNode* node = dbusMenuNodeIn(current_, id);
    if (!node) return false;
    if (eventId == QLatin1String("clicked")) {
        // A click on something that cannot be activated is accepted and ignored, since its id is
        // valid.
        if (node->separator || !node->enabled || !node->children.empty()) return true;
        // Run once the host has its answer: the action may open a window or quit.
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                // The id is captured, not the node, because current_ may have been replaced by the
                // time this runs.
                if (source_.activate) source_.activate(id);
            },
            Qt::QueuedConnection);
    } else if (eventId == QLatin1String("opened")) {
        // The refresh is queued too, so the host's answer does not wait for the source to be read.
        menuChanged();
    }
    return true;
}

// --- The adaptor

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter* exporter) : QDBusAbstractAdaptor(exporter), exporter_(exporter) {
    // The exporter's constructor connects the signals by hand, since its names differ in case from
    // the protocol's.
    setAutoRelaySignals(false);
}

// An error reply takes the place of the slot's normal one, so values returned after it don't reach
// the host. Outside a D-Bus call this does nothing.
void DBusMenuExporter::refuseCall(const QString& message) {
    // QtDBus hands the call's context to the object the adaptor serves.
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, message);
}

void DBusMenuAdaptor::unknownItem(int id) { exporter_->refuseCall(QStringLiteral("no menu item %1").arg(id)); }

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    const std::optional<DBusMenuNode> node = exporter_->layoutAt(parentId);
    if (!node) {
        unknownItem(parentId);
        return 0;
    }
    layout = dbusMenuLayoutOf(*node, recursionDepth, propertyNames);
    exporter_->announceCutSubmenus(*node, recursionDepth);
    // layoutAt has already refreshed and the announcements are only queued, so this revision
    // belongs to the layout being returned.
    return exporter_->revision();
}

QList<DBusMenuItemProperties> DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                                  const QStringList& propertyNames) {
    QList<DBusMenuItemProperties> found;
    exporter_->layoutAt(0);  // the layout read once for all the ids
    for (const int id : ids) {
        // Unknown ids are left out, as the protocol asks.
        if (const std::optional<DBusMenuNode> node = exporter_->lastReadNode(id))
            found.push_back({id, dbusMenuProperties(*node, propertyNames)});
    }
    return found;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    const std::optional<DBusMenuNode> node = exporter_->layoutAt(id);
    if (!node) {
        unknownItem(id);
        return QDBusVariant(QVariant(0));
    }
    const QVariantMap properties = dbusMenuProperties(*node, {name});
    if (properties.isEmpty()) {
        exporter_->refuseCall(QStringLiteral("menu item %1 has no %2").arg(id).arg(name));
        return QDBusVariant(QVariant(0));
    }
    // Filtered by a single name, the map holds one entry at most, so the first is the one asked
    // for.
    return QDBusVariant(properties.first());
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!exporter_->handleEvent(id, eventId)) unknownItem(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> unknown;
    for (const DBusMenuEvent& event : events) {
        // An unknown id is noted and the remaining events are still handled.
        if (!exporter_->handleEvent(event.id, event.eventId)) unknown.push_back(event.id);
    }
    return unknown;
}

bool DBusMenuAdaptor::AboutToShow(int id) { return exporter_->aboutToShow(id); }

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    // Shown once for the group: every known id then has the same answer.
    QList<int> known;
    for (const int id : ids) {
        if (exporter_->lastReadNode(id)) known.push_back(id);
        else idErrors.push_back(id);
    }
    // One known id can stand for all, because the id is only checked and not passed to the source.
    // Asking for each in turn would go wrong: the first call takes in the change, and later ones
    // would then report none.
    if (known.isEmpty() || !exporter_->aboutToShow(known.front())) return {};
    return known;
}

}  // namespace perchlight
