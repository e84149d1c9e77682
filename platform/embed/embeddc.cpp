// Drawing contexts of the embedding framework over QPainter: the logical to
// device mapping of an anisotropic context, pictures, text.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>
#include <vector>

#include "platform/embed/embeddc_impl.h"
#include "platform/embed/embedframe.h"

namespace {
// A himetric unit is a hundredth of a millimetre, so an inch of 25.4 mm holds 2540 of them.
constexpr double kDcHimetricPerInch = 2540.0;
}

// Rebuilds the whole transform from the stored origins and extents. The mapping setters call it
// after each change, and setTransform replaces the old one, so the setters may come in any order
// and nothing adds up. Without a painter only the numbers are kept, for measuring.
void EmbedDCImpl::Apply() {
    if (!painter) return;
    QTransform t;
    // A zero window extent would divide by zero; the mapping then stays the identity.
    if (anisotropic && winExt.cx && winExt.cy) {
        const double sx = static_cast<double>(vpExt.cx) / winExt.cx;
        const double sy = static_cast<double>(vpExt.cy) / winExt.cy;
        // QTransform applies the last call first: a point loses the window origin, is scaled, then
        // moves to the viewport origin. With window origin 100, extents 1000 onto 200 and viewport
        // origin 10, x = 600 gives 500, 100, then 110.
        t.translate(vpOrgX, vpOrgY);
        t.scale(sx, sy);
        t.translate(-winOrgX, -winOrgY);
    }
    painter->setTransform(t);
}

EmbedDC::EmbedDC(std::unique_ptr<EmbedDCImpl> impl) : impl_(std::move(impl)) {
    impl_->Apply();
}

EmbedDC::~EmbedDC() = default;

void EmbedDC::SetAnisotropic() {
    impl_->anisotropic = true;
    impl_->Apply();
}
void EmbedDC::SetWindowOrg(int x, int y) {
    impl_->winOrgX = x;
    impl_->winOrgY = y;
    impl_->Apply();
}
void EmbedDC::SetViewportOrg(int x, int y) {
    impl_->vpOrgX = x;
    impl_->vpOrgY = y;
    impl_->Apply();
}
void EmbedDC::SetWindowExt(EmbedSize s) {
    impl_->winExt = s;
    impl_->Apply();
}
void EmbedDC::SetViewportExt(EmbedSize s) {
    impl_->vpExt = s;
    impl_->Apply();
}
EmbedSize EmbedDC::WindowExt() const {
    return impl_->winExt;
}
EmbedSize EmbedDC::ViewportExt() const {
    return impl_->vpExt;
}

// Returns the depth of the stack after the save, 1 for the first, which is the number RestoreDC
// expects back.
int EmbedDC::SaveDC() {
    impl_->saved.push_back(*impl_);
    // The copy brought the earlier snapshots along; without this each save would nest all the ones
    // before it.
    impl_->saved.back().saved.clear();
    if (impl_->painter) impl_->painter->save();
    return static_cast<int>(impl_->saved.size());
}

// Pops until the state saved under this number is back, keeping the painter's own stack in step.
// With three saves, RestoreDC(2) undoes the third and the second and leaves one.
void EmbedDC::RestoreDC(int saved) {
    while (static_cast<int>(impl_->saved.size()) >= saved && !impl_->saved.empty()) {
        EmbedDCImpl s = impl_->saved.back();
        impl_->saved.pop_back();
        if (impl_->painter) impl_->painter->restore();
        impl_->anisotropic = s.anisotropic;
        impl_->winOrgX = s.winOrgX;
        impl_->winOrgY = s.winOrgY;
        impl_->vpOrgX = s.vpOrgX;
        impl_->vpOrgY = s.vpOrgY;
        impl_->winExt = s.winExt;
        impl_->vpExt = s.vpExt;
        impl_->bottomCentre = s.bottomCentre;
        impl_->opaque = s.opaque;
    }
    impl_->Apply();
}

EmbedSize EmbedDC::HimetricToDevice(EmbedSize s) const {
    // Adding a half before the cut rounds sizes that are not negative: at 96 dpi, 1000 himetric is
    // 37.8 and gives 38. DeviceToHimetric turns 38 into 1005, so a round trip is not exact.
    return EmbedSize{static_cast<int>(s.cx * impl_->dpiX / kDcHimetricPerInch + 0.5),
                     static_cast<int>(s.cy * impl_->dpiY / kDcHimetricPerInch + 0.5)};
}

EmbedSize EmbedDC::DeviceToHimetric(EmbedSize s) const {
    return EmbedSize{static_cast<int>(s.cx * kDcHimetricPerInch / impl_->dpiX + 0.5),
                     static_cast<int>(s.cy * kDcHimetricPerInch / impl_->dpiY + 0.5)};
}

EmbedSize EmbedDC::LogicalToDevice(EmbedSize s) const {
    if (!impl_->anisotropic || !impl_->winExt.cx || !impl_->winExt.cy) return s;
    // The product is made in 64 bits so that large extents do not overflow. The division cuts: 10
    // units with 1000 mapped onto 333 pixels give 3.
    return EmbedSize{static_cast<int>(static_cast<long long>(s.cx) * impl_->vpExt.cx / impl_->winExt.cx),
                     static_cast<int>(static_cast<long long>(s.cy) * impl_->vpExt.cy / impl_->winExt.cy)};
}

bool EmbedDC::PlayPicture(const std::string& bytes) {
    if (!impl_->painter || bytes.empty()) return false;
    // The picture fills the context in logical units: the window extent when a mapping scales it
    // to the viewport, else the viewport extent itself.
    const QRectF area(impl_->winOrgX, impl_->winOrgY, impl_->anisotropic ? impl_->winExt.cx : impl_->vpExt.cx,
                      impl_->anisotropic ? impl_->winExt.cy : impl_->vpExt.cy);
    // The signature picks the PNG reader; all other bytes are tried as SVG, and false means that
    // nothing was drawn.
    if (bytes.size() > 8 && bytes.compare(0, 4, "\x89PNG") == 0) {
        QImage image;
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                                "PNG"))
            return false;
        impl_->painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        impl_->painter->drawImage(area, image);
        return true;
    }
    QSvgRenderer svg(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
    if (!svg.isValid()) return false;
    svg.render(impl_->painter, area);
    return true;
}

void EmbedDC::SelectFont(const std::string& face, int height, int weight) {
    impl_->font = QFont(QString::fromLatin1(face.c_str()));
    // Qt takes only pixel sizes above zero.
    impl_->font.setPixelSize(height > 0 ? height : 1);
    impl_->font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    if (impl_->painter) impl_->painter->setFont(impl_->font);
}

int EmbedDC::TextWidth(const std::string& text) const {
    return QFontMetrics(impl_->font).horizontalAdvance(QString::fromLatin1(text.c_str()));
}

void EmbedDC::SetTextBottomCentre(bool on) {
    impl_->bottomCentre = on;
}
void EmbedDC::SetBackgroundOpaque(bool on) {
    impl_->opaque = on;
}

void EmbedDC::TextOut(int x, int y, const std::string& text) {
    if (!impl_->painter) return;
    const QString s = QString::fromLatin1(text.c_str());
    QFontMetrics m(impl_->font);
    // drawText wants the baseline. Normally y is the top of the line; with bottomCentre it is the
    // bottom, and x the middle of the text.
    int left = x, baseline = y + m.ascent();
    if (impl_->bottomCentre) {
        left = x - m.horizontalAdvance(s) / 2;
        baseline = y - m.descent();
    }
    if (impl_->opaque)
        impl_->painter->fillRect(QRect(left, baseline - m.ascent(), m.horizontalAdvance(s), m.height()),
                                 Qt::white);
    impl_->painter->setPen(Qt::black);
    impl_->painter->drawText(left, baseline, s);
}

void EmbedDC::FillRect(const EmbedRect& r, std::uint32_t rgb) {
    if (impl_->painter)
        impl_->painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()),
                                 QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

bool EmbedDC::IsPrinting() const {
    return impl_->printing;
}
void EmbedDC::SetPrinting(bool on) {
    impl_->printing = on;
}
bool EmbedDC::HasAttributes() const {
    return impl_->attributes;
}
void EmbedDC::SetAttributesDisplay() {
    impl_->attributes = true;
    impl_->dpiX = impl_->dpiY = 96;
}
