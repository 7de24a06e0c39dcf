/*
 * Creates the layer effects and lens flare dialogs once and ties each to a menu command that runs
 * it on whichever document is active at the time of the click.
 */
#include "app/effects/LayerFxCommands.h"

#include "app/effects/LayerEffectsForm.h"
#include "app/effects/LensFlareForm.h"
#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

void BindLayerFxCommands(TMainForm& form) {
    auto* effects = new TLEffectsForm(&form);
    auto* flare = new TLFForm(&form);
    form.SetCommandHandler(QStringLiteral("Layers|Layer effects.."), [&form, effects] {
        TPicSheet* doc = form.ActiveDocument();
        if (!doc) return;
        RunCommand([&] { effects->Execute(*doc); });
        // Refreshes after Cancel too, since the result of Execute is ignored here.
        form.RefreshMainWindow();
    });
    form.SetCommandHandler(QStringLiteral("Filters|Render|Lens Flare.."), [&form, flare] {
        TPicSheet* doc = form.ActiveDocument();
        if (!doc) return;
        RunCommand([&] { flare->Execute(*doc); });
        form.RefreshMainWindow();
    });
}

} // namespace lumivra
