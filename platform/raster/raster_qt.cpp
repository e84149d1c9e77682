// PNG, JPEG, BMP and GIF pictures through Qt's image readers. The size is read
// from the header first; the pixels only when the picture is first drawn.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPixelFormat>
#include <cstring>
#include <new>

#include "platform/raster/raster_picture.h"
#include "platform/raster/worldfile.h"

namespace {

// Reads a picture in two stages through QImageReader: Open takes the format, size, pixel kind and
// any world-file control points, and Decode later makes a fresh reader to fill a plane. Open has
// to succeed first, because Decode relies on the path, format name, size and bytesPerPixel it left
// behind. bytesPerPixel chooses the plane layout: 1 gives palette indexes, 3 gives RGB, 4 gives
// RGB with alpha. When Qt fails, its own error text becomes the reason.
class QtPicture : public PictureReader {
  public:
    bool Open(const std::string& path, std::int32_t* error, std::string* why);
    int Decode(Plane* plane, std::int32_t step, std::int32_t* error, std::string* why) override;

  private:
    std::string path_;
    QByteArray format_;
};

bool QtPicture::Open(const std::string& path, std::int32_t* error, std::string* why) {
    path_ = path;
    QImageReader reader(QString::fromUtf8(path.c_str()));
    // Stored orientation is kept here and in Decode, so that the size, the control points and the
    // pixels describe the same grid; applying an orientation tag could swap width and height.
    reader.setAutoTransform(false);
    format_ = reader.format();
    static const char* const kFormats[] = {"png", "jpeg", "jpg", "bmp", "gif"};
    bool known = false;
    for (const char* f : kFormats)
        if (format_ == f) known = true;
    if (!known) {
        *error = reader.error() == QImageReader::FileNotFoundError ? kOvErrNotFound : kOvErrFormat;
        *why = format_.isEmpty() ? "not a picture the engine reads"
                                 : "pictures of kind " + format_.toStdString() + " are not read";
        return false;
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) {
        *error = kOvErrDamaged;
        *why = reader.errorString().toStdString();
        return false;
    }
    if (size.width() > kPictureMaxSide || size.height() > kPictureMaxSide) {
        *error = kOvErrTooLarge;
        *why = "the picture is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
               " pixels";
        return false;
    }
    width = size.width();
    height = size.height();
    const QImage::Format f = reader.imageFormat();
    if (f == QImage::Format_Mono || f == QImage::Format_MonoLSB) {
        kind = kOvKindBilevel;
        bytesPerPixel = 1;
    } else if (f == QImage::Format_Indexed8) {
        kind = kOvKindPalette;
        bytesPerPixel = 1;
    } else if (f == QImage::Format_Grayscale8) {
        kind = kOvKindGrey;
        bytesPerPixel = 1;
    } else {
        kind = kOvKindColour;
        // A picture that may hold alpha keeps it.
        const bool alpha = f == QImage::Format_Invalid
                               ? format_ == "png" || format_ == "gif"
                               : QImage::toPixelFormat(f).alphaUsage() == QPixelFormat::UsesAlpha;
        bytesPerPixel = alpha ? 4 : 3;
    }
    double c[6];
    if (WorldFileRead(path, c)) {
        points.resize(4);
        WorldFileControlPoints(c, width, height, points.data());
    }
    *error = kOvErrNone;
    return true;
}

int QtPicture::Decode(Plane* plane, std::int32_t step, std::int32_t* error, std::string* why) {
    *plane = Plane{};
    QImageReader reader(QString::fromUtf8(path_.c_str()), format_);
    reader.setAutoTransform(false);
    // Qt refuses what would pass its own limit; ours was checked before.
    const std::uint64_t full = PlaneBytes(width, height, 4, 1) >> 20;
    // The limit is in MiB and is shared by the whole process. An 8192 x 8192 picture at 4 bytes a
    // pixel gives 256, so the limit becomes 320.
    QImageReader::setAllocationLimit(static_cast<int>(std::min<std::uint64_t>(full + 64, 1u << 30)));
    // Sizes round up so that a last partial step keeps its pixel: width 10 at step 4 gives 3
    // columns.
    if (step > 1) reader.setScaledSize(QSize((width + step - 1) / step, (height + step - 1) / step));
    QImage image;
    try {
        if (!reader.read(&image) || image.isNull()) {
            *error = kOvErrDamaged;
            *why = reader.errorString().toStdString();
            return 0;
        }
    } catch (const std::bad_alloc&) {
        *error = kOvErrTooLarge;
        *why = "the picture does not fit in memory";
        return 0;
    }
    plane->step = step;
    plane->width = (width + step - 1) / step;
    plane->height = (height + step - 1) / step;
    // The copy at the end reads exactly the plane's width and height from the image, so an image
    // of another size is brought to it first.
    if (image.width() != plane->width || image.height() != plane->height)
        image = image.scaled(plane->width, plane->height);
    if (bytesPerPixel == 1) {
        if (image.format() == QImage::Format_Grayscale8) {
            for (int i = 0; i < 256; ++i) plane->palette[i] = 0xFF000000u | i << 16 | i << 8 | i;
        } else {
            image = image.convertToFormat(QImage::Format_Indexed8);
            const QList<QRgb> table = image.colorTable();
            // The table is read after the conversion, since the indexes refer to the converted
            // image. Entries past its end stay 0, fully transparent.
            for (int i = 0; i < 256 && i < table.size(); ++i) plane->palette[i] = table[i];
        }
        plane->format = PlaneFormat::kIndex8;
    } else if (bytesPerPixel == 3) {
        image = image.convertToFormat(QImage::Format_RGB888);
        plane->format = PlaneFormat::kRgb24;
    } else {
        image = image.convertToFormat(QImage::Format_RGBA8888);
        // Despite the name, the bytes lie R, G, B, A: the order Format_RGBA8888 stores and
        // Plane::At reads.
        plane->format = PlaneFormat::kArgb32;
    }
    // Scaling and converting give a null image when memory runs out, so this one test covers both
    // before any line is copied.
    if (image.isNull()) {
        *error = kOvErrTooLarge;
        *why = "the picture does not fit in memory";
        return 0;
    }
    const std::size_t row = static_cast<std::size_t>(plane->width) * bytesPerPixel;
    try {
        plane->bits.resize(row * plane->height);
    } catch (const std::bad_alloc&) {
        *plane = Plane{};
        *error = kOvErrTooLarge;
        *why = "the picture does not fit in memory";
        return 0;
    }
    // Qt pads each line to a multiple of four bytes and the plane does not: 5 RGB pixels take 16
    // bytes in the image and 15 in the plane. Hence a copy per row.
    for (int y = 0; y < plane->height; ++y)
        std::memcpy(plane->bits.data() + row * y, image.constScanLine(y), row);
    return 1;
}

}  // namespace

std::unique_ptr<PictureReader> OpenQtPicture(const std::string& path, std::int32_t* error, std::string* why) {
    auto picture = std::make_unique<QtPicture>();
    if (!picture->Open(path, error, why)) return nullptr;
    return picture;
}
