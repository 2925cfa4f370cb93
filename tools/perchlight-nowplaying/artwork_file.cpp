/*
 * Turns the picture a player points to into text that can travel inside a record. The address is
 * checked first, then the file is read whole into memory, scaled down by the thumbnail helper,
 * encoded through a memory buffer and converted to Base64. A step that fails ends the chain with
 * an empty result, so the caller has one kind of failure to handle.
 */
#include "artwork_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/artwork.h"

namespace perchlight::nowplaying {

namespace {

// The file is opened without blocking and must be a regular file: a player
// could name a FIFO or a device that would never finish reading.
std::optional<QByteArray> readRegularFile(const QString& path) {
    const QByteArray encoded = path.toLocal8Bit();
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // The open descriptor is asked, not the path, so type and size belong to the very file that is
    // read below, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > artworkByteLimit || info.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
    // The file may have shrunk since its size was taken; the uninitialized rest of the buffer must
    // not be passed on.
    bytes.truncate(done);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> encodeArtwork(const QString& artUrl) {
    const QUrl url(artUrl);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.isLocalFile()) return std::nullopt;
    const auto bytes = readRegularFile(url.toLocalFile());
    if (!bytes) return std::nullopt;
    const auto thumbnail = artworkThumbnail(*bytes);
    if (!thumbnail) return std::nullopt;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // JPEG cannot store an alpha channel.
    const bool saved =
        thumbnail->hasAlphaChannel() ? thumbnail->save(&buffer, "PNG") : thumbnail->save(&buffer, "JPEG", 90);
    if (!saved || encoded.isEmpty()) return std::nullopt;
    return encoded.toBase64().toStdString();
}

}  // namespace perchlight::nowplaying
