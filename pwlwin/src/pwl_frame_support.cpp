// Frame support entries of the layer.
#include "pwlwin/src/pwl_frame_support.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>
#include <set>

#include "platform/native/native_text_qt.h"
#include "pwlwin/src/pwl_winstate.h"

void pwl_frame_set_accelerators(const PwlFrameAccel* entries, int count) {
    PwlWinState& s = pwl_ws();
    s.accelerators.clear();
    for (int i = 0; entries && i < count; ++i) {
        const PwlFrameAccel& e = entries[i];
        PwlAccel a{0, e.key, e.tag};
        if (e.flags & 0x04) a.mods |= PWLN_MOD_SHIFT;
        if (e.flags & 0x08) a.mods |= PWLN_MOD_CONTROL;
        if (e.flags & 0x10) a.mods |= PWLN_MOD_ALT;
        if (!(e.flags & 0x01)) {
            // A character key: control characters stand for Ctrl and a letter.
            if (e.key >= 1 && e.key <= 26) {
                a.key = 'A' + e.key - 1;
                a.mods |= PWLN_MOD_CONTROL;
            } else if (e.key >= 'a' && e.key <= 'z') {
                a.key = e.key - 'a' + 'A';
            }
        }
        s.accelerators.push_back(a);
    }
}

int pwl_frame_accelerator_count() {
    return static_cast<int>(pwl_ws().accelerators.size());
}

int pwl_frame_grab_window(const char* title, const char* pngPath, int* menuItems) {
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
        for (int y = 0; y < image.height() && colours.size() < 1000; y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        return static_cast<int>(colours.size());
    }
    return 0;
}
