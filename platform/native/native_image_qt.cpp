// Image files through Qt's image writers and readers.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/native/native_image.h"
#include "platform/native/native_module.h"

namespace {
// A program path (the system set) as the file system's name.
QString ImageOsPath(const char* path) {
    // The host's conversion gets three bytes of room for each byte of the path, plus the ending
    // zero. If it reports failure, the path's own bytes are taken as UTF-8 instead.
    std::string os(std::string(path).size() * 3 + 1, '\0');
    if (!pwl_native_host()->path_to_os(path, os.data(), os.size())) return QString::fromUtf8(path);
    // Going through c_str() ends the name at its zero, so the unused rest of the buffer stays out
    // of it.
    return QString::fromUtf8(os.c_str());
}

// Qt reads GIF but does not write it: a small writer of our own. Up to 256
// exact colours keep their values; more are reduced to a 6 x 6 x 6 cube.
bool WriteGif(const QImage& image, const QString& path) {
    const int w = image.width(), h = image.height();
    std::vector<uint32_t> palette;
    // One palette number per pixel, row after row; the compressor below reads nothing else of the
    // picture.
    std::vector<uint8_t> index(static_cast<size_t>(w) * h);
    bool exact = true;
    {
        std::vector<std::pair<uint32_t, int>> seen;
        for (int y = 0; y < h && exact; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                uint32_t c = row[x] & 0xFFFFFF;
                int found = -1;
                for (size_t i = 0; i < palette.size(); ++i)
                    if (palette[i] == c) {
                        found = static_cast<int>(i);
                        break;
                    }
                if (found < 0) {
                    // The 257th colour ends the exact attempt: this break leaves the row and the
                    // outer loop's test of exact stops the rest. The half-filled index does not
                    // matter, as the reduction writes it again from the start.
                    if (palette.size() == 256) {
                        exact = false;
                        break;
                    }
                    palette.push_back(c);
                    found = static_cast<int>(palette.size() - 1);
                }
                index[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(found);
            }
        }
    }
    if (!exact) {
        palette.clear();
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) palette.push_back((r * 51u) << 16 | (g * 51u) << 8 | b * 51u);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                // Adding 25 rounds to the nearest of the steps 0, 51 to 255: 76 gives 101 / 51 =
                // 1, 77 gives 102 / 51 = 2, and 255 gives 5.
                int r = (qRed(row[x]) + 25) / 51, g = (qGreen(row[x]) + 25) / 51,
                    b = (qBlue(row[x]) + 25) / 51;
                // Must match the order in which the cube was pushed, blue running fastest: r 5, g
                // 0, b 2 is entry 182. The highest is 215.
                index[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(r * 36 + g * 6 + b);
            }
        }
    }
    // The header announces 256 entries, so a shorter palette is filled up with black that no pixel
    // refers to.
    palette.resize(256, 0);
    QByteArray out("GIF89a");
    // GIF stores its numbers low byte first: 300 goes out as 44, 1.
    auto u16 = [&](int v) {
        out.append(static_cast<char>(v & 255));
        out.append(static_cast<char>((v >> 8) & 255));
    };
    u16(w);
    u16(h);
    out.append(static_cast<char>(0xF7));  // global table of 256 colours
    out.append('\0');
    out.append('\0');
    for (uint32_t c : palette) {
        out.append(static_cast<char>((c >> 16) & 255));
        out.append(static_cast<char>((c >> 8) & 255));
        out.append(static_cast<char>(c & 255));
    }
    // The one image block: it starts at 0, 0, covers the whole canvas and, by its zero flags byte,
    // uses the global table without interlacing.
    out.append(',');
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.append('\0');
    // LZW with 8-bit codes: clear 256, end 257, codes up to 12 bits.
    const int minBits = 8, clear = 256, end = 257;
    out.append(static_cast<char>(minBits));
    QByteArray data;
    // Bits wait here until a byte is full, low bits first. At most 7 are left over before a code
    // of up to 12 is added, so 32 bits are enough.
    uint32_t acc = 0;
    int accBits = 0, codeBits = minBits + 1, next = end + 1;
    auto putCode = [&](int code) {
        acc |= static_cast<uint32_t>(code) << accBits;
        accBits += codeBits;
        while (accBits >= 8) {
            data.append(static_cast<char>(acc & 255));
            acc >>= 8;
            accBits -= 8;
        }
    };
    // The string table, looked up by known string times 256 plus next pixel; -1 means the pair has
    // no code yet. Pixels 5, 5, 5 send 5, store the pair as 258, then match it, so the codes are
    // 256, 5, 258, 257.
    std::vector<int> table(4096 * 256, -1);
    putCode(clear);
    int prefix = -1;
    for (uint8_t k : index) {
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        int& slot = table[static_cast<size_t>(prefix) * 256 + k];
        if (slot >= 0) {
            prefix = slot;
            continue;
        }
        putCode(prefix);
        if (next < 4096) {
            slot = next++;
            // The reader builds its table one code behind, so the width grows only once code 512
            // has been given out, not 511; a step earlier would put the two out of step.
            if (next > (1 << codeBits) && codeBits < 12) ++codeBits;
        } else {
            // The clear code has to go out before the width is reset, as the reader still expects
            // 12 bits here.
            putCode(clear);
            std::fill(table.begin(), table.end(), -1);
            codeBits = minBits + 1;
            next = end + 1;
        }
        prefix = k;
    }
    if (prefix >= 0) putCode(prefix);
    putCode(end);
    if (accBits > 0) data.append(static_cast<char>(acc & 255));
    // GIF carries the data in blocks of at most 255 bytes, each after its length: 600 bytes become
    // 255, 255 and 90. The zero length that follows ends them.
    for (int i = 0; i < data.size(); i += 255) {
        int n = std::min<int>(255, static_cast<int>(data.size()) - i);
        out.append(static_cast<char>(n));
        out.append(data.mid(i, n));
    }
    out.append('\0');
    out.append(';');
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    bool ok = f.write(out) == out.size();
    f.close();
    // Writes are buffered, so a full disk may show only on closing; the error is therefore asked
    // for after it.
    return ok && f.error() == QFile::NoError;
}

}  // namespace

int pwl_native_image_write_dpi(const uint32_t* pixels, int width, int height, const char* path,
                               const char* format, int dpiX, int dpiY) {
    if (!pixels || width <= 0 || height <= 0 || !path || !format) return 0;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The top byte is forced to opaque, whatever the caller left there.
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | pixels[static_cast<size_t>(y) * width + x];
    }
    // Pixels per inch as the formats keep them, in pixels per metre.
    if (dpiX > 0) image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    // 96 per inch becomes 3780 per metre; zero or less leaves the image's default. WriteGif stores
    // neither value.
    if (dpiY > 0) image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    const QString target = ImageOsPath(path);
    // Written beside the target, so a failed encoding leaves an existing file untouched.
    const QString temp = target + QStringLiteral(".part");
    bool ok;
    // Names are compared exactly: "gif" would go to Qt's writer, which has none for it, and the
    // call would return 0.
    if (QByteArray(format) == "GIF") {
        ok = WriteGif(image, temp);
    } else {
        QImageWriter writer(temp, QByteArray(format));
        if (QByteArray(format) == "JPEG") writer.setQuality(95);
        // For PNG the quality picks the deflate level: 70 is level 2, which keeps a
        // map's flat colours and smoothed edges within a tenth of level 4's size
        // in half its time.
        if (QByteArray(format) == "PNG") writer.setQuality(70);
        ok = writer.write(image);
    }
    if (ok) {
        // QFile::rename does not replace an existing file, so the old one has to go first.
        QFile::remove(target);
        ok = QFile::rename(temp, target);
    }
    if (!ok) QFile::remove(temp);
    return ok ? 1 : 0;
}

namespace {
// The image's pixels row by row, with their transparency when `alpha`.
int CopyOut(QImage image, int* width, int* height, uint32_t* pixels, int capacity, bool alpha = false) {
    if (image.isNull()) return 0;
    image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (width) *width = image.width();
    if (height) *height = image.height();
    // Without a buffer the call only asks for the size, though the image has been decoded in full
    // by then.
    if (!pixels) return 1;
    // Capacity counts pixels, not bytes: 40 x 30 needs 1200. The size is already set when this
    // fails, so the caller can allocate and call again.
    if (capacity < image.width() * image.height()) return 0;
    const uint32_t mask = alpha ? 0xFFFFFFFFu : 0xFFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixels[static_cast<size_t>(y) * image.width() + x] = row[x] & mask;
    }
    return 1;
}
}  // namespace

// The images of a file that holds several (an icon file, a multi-page TIFF),
// read one at a time with their transparency.
int pwl_native_image_count(const char* path) {
    if (!path || !*path) return 0;
    QImageReader reader(ImageOsPath(path));
    if (!reader.canRead()) return 0;
    int n = reader.imageCount();
    // Formats that do not count their images hold one.
    return n > 0 ? n : 1;
}

int pwl_native_image_read_at(const char* path, int index, int* width, int* height, uint32_t* pixels,
                             int capacity) {
    if (!path || !*path || index < 0) return 0;
    QImageReader reader(ImageOsPath(path));
    if (!reader.canRead()) return 0;
    // The first image needs no jump, so formats that cannot jump still give their only one. An
    // index past the end returns 0.
    if (index > 0 && !reader.jumpToImage(index)) return 0;
    return CopyOut(reader.read(), width, height, pixels, capacity, true);
}

int pwl_native_image_read(const char* path, int* width, int* height, uint32_t* pixels, int capacity) {
    if (!path) return 0;
    // An unreadable file gives a null image, which CopyOut turns into 0.
    return CopyOut(QImage(ImageOsPath(path)), width, height, pixels, capacity);
}

int pwl_native_image_decode(const void* bytes, size_t size, int* width, int* height, uint32_t* pixels,
                            int capacity) {
    // The size is passed on as an int, so anything larger is refused before the cast.
    if (!bytes || !size || size > 0x7FFFFFFF) return 0;
    QImage image;
    if (!image.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(size))) return 0;
    return CopyOut(image, width, height, pixels, capacity);
}
