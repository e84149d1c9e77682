// A picture of a shown top-level window, for the frame's support entries.
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>
#include <set>

#include "platform/native/native.h"
#include "platform/native/native_text_qt.h"

// Takes the first visible top-level window whose title equals the given one, has Qt render it and
// returns how many distinct colours a sampling of the picture finds, so a blank window gives 1. 0
// means no such window, or a failed grab or save.
int pwl_native_grab_window(const char* title, const char* pngPath, int* menuItems) {
    if (menuItems) *menuItems = 0;
    if (!qApp || !title) return 0;
    const QString wanted = pwl_qt_text(title);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle() != wanted) continue;
        if (menuItems)
            for (QMenuBar* bar : w->findChildren<QMenuBar*>())
                if (!bar->actions().isEmpty()) *menuItems = static_cast<int>(bar->actions().size());
        QImage image = w->grab().toImage();
        if (image.isNull()) return 0;
        if (pngPath && !image.save(QString::fromUtf8(pngPath), "PNG")) return 0;
        std::set<QRgb> colours;
        // The limit is tested between rows, so the result can pass 1000.
        for (int y = 0; y < image.height() && colours.size() < 1000; y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        return static_cast<int>(colours.size());
    }
    return 0;
}
