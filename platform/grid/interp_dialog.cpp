// The plug-ins' settings dialog over Qt widgets.
#include "platform/grid/interp_dialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

// Shows a modal form of number boxes for a plug-in's parameters and writes the values back only
// when the user accepts. InterpParam supplies the read-only flag and each starting value, giving
// the fallback when the list is null or lacks the name. The parameter list carries data both ways,
// and cancelling leaves it as it was.
double InterpParam(NamedParamListBase* params, const char* name, double fallback) {
    double v = fallback;
    if (params && params->Get(name, &v)) return v;
    return fallback;
}

int InterpSettingsDialog(void* parent, const char* title, NamedParamListBase* params,
                         GridDialogSettingsBase* settings, const std::vector<InterpField>& fields) {
    // Widgets need a QApplication; without one the call returns 0, just as a cancel does.
    if (!params || !qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    const bool readOnly = InterpParam(params, "READ ONLY", 0) == 1;
    char unit[64] = {};
    if (settings) settings->UnitName(unit, sizeof unit);
    QDialog dialog(static_cast<QWidget*>(parent));
    dialog.setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    std::vector<QDoubleSpinBox*> boxes;
    for (const InterpField& f : fields) {
        double lower = f.lower, upper = f.upper;
        if (settings) settings->GetLimits(f.name.c_str(), &lower, &upper);
        auto* box = new QDoubleSpinBox(&dialog);
        // Decimals and range come before the value because the box rounds and clamps what it is
        // given: with 4 decimals, 12.34567 becomes 12.3457.
        box->setDecimals(f.decimals);
        // An upper limit below the lower one collapses the range: 5 and 2 hold the box at 5.
        box->setRange(lower, std::max(lower, upper));
        box->setValue(InterpParam(params, f.name.c_str(), f.fallback));
        box->setEnabled(!readOnly);
        box->setObjectName(QString::fromUtf8(f.name.c_str()));
        QString label = QString::fromUtf8(f.label.c_str());
        const bool distance = f.name == "CELL SIZE" || f.name == "SEARCH RADIUS" || f.name == "BORDER";
        if (distance && unit[0]) label += QStringLiteral(" (%1)").arg(QString::fromUtf8(unit));
        form->addRow(label, box);
        boxes.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(
        readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted || readOnly) return 0;
    // Boxes were added in field order, so one index serves both; the dialog still owns them here.
    for (std::size_t i = 0; i < fields.size(); ++i) params->Set(fields[i].name.c_str(), boxes[i]->value());
    return 1;
}
