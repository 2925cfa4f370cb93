/*
 * Derives a repeatable UID for the next copy of a repeating to-do, then uses the same derivation
 * to spot such copies in a list. Both sides must hash identical input, so changing the name format
 * would stop existing copies from being recognised.
 */
#include "calendarstore/series_next_uid.h"

#include <cmath>
#include <set>

#include <QByteArray>
#include <QCryptographicHash>

#include "calendarstore/calendarstore_log.h"
#include "core/uuid.h"

namespace perchlight {

std::string seriesNextUID(const std::string& seriesUID, std::optional<Date> occurrence) {
    QByteArray name = QByteArray::fromStdString(seriesUID);
    name += '\n';
    // Whole seconds keep a fraction from changing the UID: 1000.9 hashes as "1000".
    name += occurrence ? QByteArray::number(static_cast<qlonglong>(std::floor(occurrence->unixSeconds()))) : "none";
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha1);
    Uuid uuid;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) uuid.bytes[i] = static_cast<std::uint8_t>(digest[int(i)]);
    // Sets the version and variant bits and keeps the rest: 0xa7 becomes 0x57 here, and 0xff
    // becomes 0xbf below.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0f) | 0x50);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3f) | 0x80);
    return uuid.text();
}

void dropInterruptedSeriesCopies(std::vector<ReminderItem>& items, const std::vector<std::string>& uids) {
    const auto dueOf = [](const ReminderItem& item) { return item.due ? std::optional(item.due->date) : std::nullopt; };
    std::set<std::string> copies;
    // Completed items predict no copy, and an empty UID would give unrelated items the same one.
    for (std::size_t i = 0; i < items.size() && i < uids.size(); ++i)
        if (!items[i].isCompleted && !uids[i].empty()) copies.insert(seriesNextUID(uids[i], dueOf(items[i])));
    if (copies.empty()) return;
    std::vector<ReminderItem> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items without a matching entry in `uids` are kept, and the order is preserved.
        if (i < uids.size() && !items[i].isCompleted && copies.count(uids[i])) {
            qCInfo(calendarStoreLog()) << "Reminder" << items[i].id.c_str()
                                       << "not shown: a completion was cut off and its series' original is still open";
            continue;
        }
        kept.push_back(std::move(items[i]));
    }
    items = std::move(kept);
}

}  // namespace perchlight
