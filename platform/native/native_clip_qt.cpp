// The clipboard over QClipboard. Our own formats are kept as raw bytes of
// their MIME type beside whatever else the clipboard holds.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstdlib>
#include <cstring>

#include "platform/native/native_clip.h"
#include "platform/native/native_text_qt.h"

namespace {

// Serves the window layer's clipboard calls from QClipboard through the function table gClip. Each
// entry fetches the clipboard anew and gives 0 or null when there is no application object.
// Putting a format does not replace the whole content: the formats already held are copied into a
// new QMimeData, the new one is added and the result is set. A caller who wants to start afresh
// therefore empties the clipboard first.
QClipboard* board() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

bool isText(const char* mime) {
    return std::strcmp(mime, PWLN_MIME_TEXT) == 0;
}

int emptyE() {
    QClipboard* c = board();
    if (!c) return 0;
    c->clear();
    return 1;
}

int hasE(const char* mime) {
    QClipboard* c = board();
    if (!c || !mime) return 0;
    const QMimeData* d = c->mimeData();
    if (!d) return 0;
    if (isText(mime)) return d->hasText() ? 1 : 0;
    if (std::strcmp(mime, PWLN_MIME_IMAGE) == 0) return d->hasImage() ? 1 : 0;
    return d->hasFormat(QString::fromLatin1(mime)) ? 1 : 0;
}

void* getE(const char* mime, size_t* size) {
    QClipboard* c = board();
    // Asking hasE first tells an absent format from an empty one: absent gives null, empty gives a
    // buffer holding just the closing zero.
    if (!c || !mime || !hasE(mime)) return nullptr;
    QByteArray bytes;
    if (isText(mime))
        bytes = QByteArray::fromStdString(pwl_qt_bytes(c->text()));
    else
        bytes = c->mimeData()->data(QString::fromLatin1(mime));
    auto* out = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
    if (!out) return nullptr;
    std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    out[bytes.size()] = 0;
    // The size of text counts its terminating zero, so "abc" gives 4. Three raw bytes give 3,
    // though a zero follows them too.
    if (size) *size = static_cast<size_t>(bytes.size()) + (isText(mime) ? 1 : 0);
    return out;
}

int putE(const char* mime, const void* data, size_t size) {
    QClipboard* c = board();
    // Null data is accepted with size 0 only, which stores an empty format.
    if (!c || !mime || (!data && size)) return 0;
    auto* next = new QMimeData;
    if (const QMimeData* old = c->mimeData())
        for (const QString& f : old->formats()) next->setData(f, old->data(f));
    if (isText(mime)) {
        const char* text = static_cast<const char*>(data);
        // Text ends at its first zero or at size, whichever comes first: 5 bytes "ab", zero, "cd"
        // give n = 2, and text without a zero is not overrun.
        size_t n = 0;
        while (n < size && text[n]) ++n;
        next->setText(pwl_qt_text(text, static_cast<qsizetype>(n)));
    } else {
        next->setData(QString::fromLatin1(mime),
                      QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    }
    // The clipboard takes ownership of next. The old formats had to be copied before this, as the
    // object holding them is replaced.
    c->setMimeData(next);
    return 1;
}

PwlNobj getBitmapE() {
    QClipboard* c = board();
    if (!c) return nullptr;
    QImage img = c->image().convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) return nullptr;
    return pwl_native_draw_driver()->create_bitmap(img.width(), img.height(), 32, img.constBits(),
                                                   static_cast<int>(img.bytesPerLine()));
}

int putBitmapE(PwlNobj bitmap) {
    QClipboard* c = board();
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    int w = 0, h = 0, bpp = 0;
    if (!c || !d->bitmap_info(bitmap, &w, &h, &bpp)) return 0;
    // The first call, without a buffer, just gives the byte count; the second must deliver exactly
    // that many or nothing is put.
    int bytes = d->bitmap_bits(bitmap, nullptr, 0);
    QByteArray bits(bytes, 0);
    if (d->bitmap_bits(bitmap, bits.data(), bytes) != bytes) return 0;
    QImage img;
    if (bpp == 1) {
        // Rows are packed to whole bytes, so a width of 10 takes 2. The stride is given because
        // QImage otherwise expects rows aligned to 32 bits.
        img = QImage(reinterpret_cast<const uchar*>(bits.constData()), w, h, (w + 7) / 8, QImage::Format_Mono)
                  .copy();
        img.setColorCount(2);
        img.setColor(0, qRgb(0, 0, 0));
        img.setColor(1, qRgb(255, 255, 255));
        img = img.convertToFormat(QImage::Format_RGB32);
    } else {
        img = QImage(w, h, QImage::Format_RGB32);
        const auto* src = reinterpret_cast<const uint32_t*>(bits.constData());
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Rows follow each other without padding, w words each. The top byte is set because
            // Format_RGB32 expects 0xff there, while the bitmap's words carry 0.
            for (int x = 0; x < w; ++x) line[x] = 0xff000000u | src[y * w + x];
        }
    }
    // The image joins what the clipboard holds, as our other formats do.
    auto* next = new QMimeData;
    // Formats under image/ are left out, since they would still hold the picture from before.
    if (const QMimeData* old = c->mimeData())
        for (const QString& f : old->formats())
            if (!f.startsWith(QStringLiteral("image/"))) next->setData(f, old->data(f));
    next->setImageData(img);
    c->setMimeData(next);
    return 1;
}

// Filled by position, so the order must match the fields of PwlNativeClipDriver.
PwlNativeClipDriver gClip = {emptyE, hasE, getE, putE, getBitmapE, putBitmapE};

}  // namespace

PwlNativeClipDriver* pwl_native_clip_driver() {
    return &gClip;
}
