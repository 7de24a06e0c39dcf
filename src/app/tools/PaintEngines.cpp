/*
 * Keeps one brush and one gradient per main window and hands out references to them. The holder is
 * made on the first request through either accessor, which also prepares the brush; as a child of
 * the window it lives until the window deletes it, and the references last as long.
 */
#include "app/tools/PaintEngines.h"

#include <QObject>

#include <algorithm>
#include <cmath>

#include "app/main/MainForm.h"
#include "app/services/Paths.h"
#include "core/engines/PresetFiles.h"
#include "core/engines/ZenthBrush.h"
#include "core/engines/ZenthGradient.h"

namespace lumivra {

namespace {

// Has no Q_OBJECT, so findChild cannot tell it from other QObjects by type; its object name must
// stay unique among the window's direct children.
class TPaintEngines : public QObject {
public:
    explicit TPaintEngines(TMainForm& form) : QObject(&form) {
        setObjectName(QStringLiteral("PaintEngines"));
        PrepareStartBrush(Brush, form.Forecolor());
    }
    TZenthBrush Brush;
    TZenthGradient Gradient;  // starts as the default gradient
};

TPaintEngines& Engines(TMainForm& form) {
    auto* e = form.findChild<TPaintEngines*>(QStringLiteral("PaintEngines"), Qt::FindDirectChildrenOnly);
    if (!e) e = new TPaintEngines(form);
    return *e;
}

// A round tip with a soft edge of two pixels, for a brush without tip pictures.
TRaster RoundTipPicture() {
    TRaster r(kBrushTipSide, kBrushTipSide, clWhite);
    for (int y = 0; y < kBrushTipSide; ++y)
        for (int x = 0; x < kBrushTipSide; ++x) {
            const double d = std::hypot(x + 0.5 - 100.0, y + 0.5 - 100.0);
            // Black up to radius 96, white from 98 on and a ramp between: d = 97 gives int(127.5)
            // = 127.
            const int level = d <= 96 ? 0 : d >= 98 ? 255 : int((d - 96) * 127.5);
            r.SetColor(x, y, RGB(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
        }
    return r;
}

} // namespace

TZenthBrush& MainBrush(TMainForm& form) { return Engines(form).Brush; }
TZenthGradient& MainGradient(TMainForm& form) { return Engines(form).Gradient; }

QString BrushPresetsFolder() { return DataFolder() + QStringLiteral("presets/brushes/"); }
QString GradientPresetsFolder() { return DataFolder() + QStringLiteral("presets/gradients/"); }

void PrepareStartBrush(TZenthBrush& brush, unsigned colour) {
    brush.Mode = "Color";
    brush.Color = colour;
    brush.PresetsFolder = BrushPresetsFolder().toStdString();
    // Done before the folder is looked at, so a brush without preset files already has a tip when
    // the function returns early.
    brush.PrepareFromPicture(RoundTipPicture());
    std::string first = brush.PresetsFolder + "00.jpg";
    const std::vector<std::string> tips = ListBrushPresets(brush.PresetsFolder);
    // The search compares whole paths, folder included; if 00.jpg is not listed, the first listed
    // tip is taken.
    if (!tips.empty() && std::find(tips.begin(), tips.end(), first) == tips.end()) first = tips.front();
    if (tips.empty()) return;
    brush.FileName = first;
    try {
        brush.Prepare();
    } catch (const std::exception&) {
        // The round tip stays.
    }
}

} // namespace lumivra
