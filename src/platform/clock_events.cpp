#include "platform/clock_events.h"

#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

namespace perchlight {

namespace {

// A QTimer holds about 24 days; a day is at most 25 hours, but a clock far
// off (or a zone without midnights) is re-checked at least daily.
constexpr double longestWaitSeconds = 86400.0;
// Fired this little after midnight, the day has surely turned.
constexpr double afterMidnightSeconds = 0.001;

// What identifies the zone file's current version: its link target and the
// file it resolves to. A replaced file changes one of them.
QString fingerprint(const QString& path) {
    struct stat link {};
    struct stat target {};
    const QByteArray bytes = QFile::encodeName(path);
    if (::lstat(bytes.constData(), &link) != 0) return QString();
    const QString linkTarget = QFileInfo(path).symLinkTarget();
    const bool resolved = ::stat(bytes.constData(), &target) == 0;
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(linkTarget)
        .arg(static_cast<qulonglong>(link.st_ino))
        .arg(static_cast<qlonglong>(link.st_mtim.tv_sec) * 1000000000LL + link.st_mtim.tv_nsec)
        .arg(resolved ? static_cast<qulonglong>(target.st_ino) : 0)
        .arg(resolved ? static_cast<qlonglong>(target.st_mtim.tv_sec) * 1000000000LL + target.st_mtim.tv_nsec : 0)
        .arg(resolved ? static_cast<qlonglong>(target.st_size) : -1);
}

}  // namespace

ClockEvents::ClockEvents(QObject* parent) : ClockEvents(Options{}, parent) {}

ClockEvents::ClockEvents(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    midnightTimer_ = new QTimer(this);
    midnightTimer_->setSingleShot(true);
    midnightTimer_->setTimerType(Qt::PreciseTimer);
    connect(midnightTimer_, &QTimer::timeout, this, &ClockEvents::midnightTimerFired);

    if (QDir(options_.zoneFolder).exists()) {
        zoneWatcher_ = new QFileSystemWatcher(this);
        zoneWatcher_->addPath(options_.zoneFolder);
        zoneFingerprint_ = fingerprint(QDir(options_.zoneFolder).filePath(options_.zoneFileName));
        connect(zoneWatcher_, &QFileSystemWatcher::directoryChanged, this, &ClockEvents::zoneFolderChanged);
    }

    if (options_.watchClockSet && armClockSetDescriptor()) {
        clockSetNotifier_ = new QSocketNotifier(clockSetDescriptor_, QSocketNotifier::Read, this);
        connect(clockSetNotifier_, &QSocketNotifier::activated, this, &ClockEvents::clockSetDescriptorReadable);
    }

    today_ = options_.calendar.civilDay(options_.now());
    armMidnight();
}

ClockEvents::~ClockEvents() {
    if (clockSetDescriptor_ >= 0) ::close(clockSetDescriptor_);
}

void ClockEvents::armMidnight() {
    const Date now = options_.now();
    midnight_ = options_.calendar.nextMidnight(now);
    const double wait = std::clamp(midnight_.since(now) + afterMidnightSeconds, 0.0, longestWaitSeconds);
    midnightTimer_->start(static_cast<int>(std::ceil(wait * 1000.0)));
}

void ClockEvents::checkDay() {
    const CivilDay day = options_.calendar.civilDay(options_.now());
    const bool changed = today_ != day;
    today_ = day;
    if (changed) emit dayChanged();
}

void ClockEvents::midnightTimerFired() {
    // An early or capped wake only re-arms.
    checkDay();
    armMidnight();
}

void ClockEvents::didWake() {
    checkDay();
    armMidnight();
}

void ClockEvents::clockWasSet() {
    emit clockSet();
    checkDay();
    armMidnight();
}

void ClockEvents::zoneFolderChanged() {
    // Anything in the folder may change; only a new zone file matters.
    const QString current = fingerprint(QDir(options_.zoneFolder).filePath(options_.zoneFileName));
    if (current == zoneFingerprint_) return;
    zoneFingerprint_ = current;
    // Read the new zone before anyone asks for today's date.
    if (!options_.refreshZone()) return;
    emit timeZoneChanged();
    checkDay();
    armMidnight();
}

bool ClockEvents::armClockSetDescriptor() {
    if (clockSetDescriptor_ < 0) {
        clockSetDescriptor_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (clockSetDescriptor_ < 0) return false;
    }
    // Armed far ahead: it never expires in practice, but the kernel cancels
    // it, waking the reader, whenever the realtime clock is set.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct itimerspec far {};
    far.it_value.tv_sec = now.tv_sec + 10LL * 365 * 86400;
    if (::timerfd_settime(clockSetDescriptor_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) != 0) {
        ::close(clockSetDescriptor_);
        clockSetDescriptor_ = -1;
        return false;
    }
    return true;
}

void ClockEvents::clockSetDescriptorReadable() {
    std::uint64_t expirations = 0;
    const ssize_t read = ::read(clockSetDescriptor_, &expirations, sizeof expirations);
    if (read < 0 && errno == EAGAIN) return;
    const bool cancelled = read < 0 && errno == ECANCELED;
    if (!armClockSetDescriptor()) {
        delete clockSetNotifier_;
        clockSetNotifier_ = nullptr;
    }
    if (cancelled) clockWasSet();
}

}  // namespace perchlight
