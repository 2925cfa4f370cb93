// Writes the app's icons into a hicolor tree at build time, drawn from the
// same mark as the window and tray icons:
//   write_icons <folder>  ->  <folder>/scalable/apps/<id>.svg and
//                             <folder>/<n>x<n>/apps/<id>.png
#include <cstdio>
#include <fstream>
#include <string>

#include <QDir>
#include <QImage>

#include "cards/app_mark.h"
#include "core/app_identity.h"

// Makes each folder before writing into it, the SVG first and then the PNGs, and stops at the
// first failure with status 1, leaving earlier files in place; a wrong argument count gives 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icons FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLatin1(perchlight::appId);
    const QString scalable = root + "/scalable/apps";
    if (!QDir().mkpath(scalable)) {
        std::fprintf(stderr, "write_icons: cannot create %s\n", qPrintable(scalable));
        return 1;
    }
    std::ofstream svg((scalable + "/" + name + ".svg").toStdString(), std::ios::binary | std::ios::trunc);
    svg << perchlight::appIconSvg();
    // Closing flushes the buffer and sets the stream's fail state on error, so the one check after
    // it covers opening, writing and flushing.
    svg.close();
    if (!svg) {
        std::fprintf(stderr, "write_icons: cannot write the SVG icon\n");
        return 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // arg() replaces both %1 marks, so 16 gives "/16x16/apps".
        const QString folder = root + QString("/%1x%1/apps").arg(size);
        const QString file = folder + "/" + name + ".png";
        // mkpath also succeeds when the folder already exists, so a rerun overwrites the icons;
        // save() does not create folders itself.
        if (!QDir().mkpath(folder) || !perchlight::appIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "write_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
