#pragma once
// What a drawing context of the embedding framework holds (Qt side only).
#include <QFont>
#include <QPainter>
#include <vector>

#include "platform/embed/embedframe.h"

struct EmbedDCImpl {
    QPainter* painter = nullptr;
    bool anisotropic = false;
    int winOrgX = 0, winOrgY = 0, vpOrgX = 0, vpOrgY = 0;
    EmbedSize winExt{1, 1}, vpExt{1, 1};
    double dpiX = 96, dpiY = 96;
    bool printing = false;
    bool attributes = true;
    bool bottomCentre = false;
    bool opaque = false;
    QFont font;
    std::vector<EmbedDCImpl> saved;
    void Apply();
};
