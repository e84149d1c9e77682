// The images of a file that holds several (an icon file, a multi-page TIFF),
// read one at a time with their transparency.
#include <QImage>
#include <QImageReader>

#include "pwlwin/src/pwl_imagefile.h"

int pwl_image_count(const char* path) {
    if (!path || !*path) return 0;
    QImageReader reader(QString::fromUtf8(path));
    if (!reader.canRead()) return 0;
    int n = reader.imageCount();
    // Formats that do not count their images hold one.
    return n > 0 ? n : 1;
}

int pwl_image_read_at(const char* path, int index, int* width, int* height, uint32_t* pixels, int capacity) {
    if (!path || !*path || index < 0) return 0;
    QImageReader reader(QString::fromUtf8(path));
    if (!reader.canRead()) return 0;
    if (index > 0 && !reader.jumpToImage(index)) return 0;
    QImage image = reader.read();
    if (image.isNull()) return 0;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (width) *width = image.width();
    if (height) *height = image.height();
    if (!pixels) return 1;
    if (capacity < image.width() * image.height()) return 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) pixels[static_cast<size_t>(y) * image.width() + x] = row[x];
    }
    return 1;
}
