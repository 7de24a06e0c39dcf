// lumivra: the editor. lumivra [picture-or-address]
#include <QApplication>

#include "app/main/LogoForm.h"
#include "app/main/Look.h"
#include "app/main/MainForm.h"
#include "app/main/StartupTiming.h"

int main(int argc, char** argv) {
    lumivra::PrepareHighDpi();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivra"));
    lumivra::ApplyLook(app);
    QApplication::setApplicationVersion(QStringLiteral(LUMIVRA_VERSION));

    auto splash = std::make_unique<lumivra::TLogoForm>();
    splash->ShowCentred();
    QApplication::processEvents();

    // The main window creates its dialogs once and reads the settings.
    lumivra::TMainForm form;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) form.SetStartFile(args.at(1));
    lumivra::InstallStartupTiming(app, form, args.size() > 1);

    splash->hide();
    splash.reset();
    // The first showing opens the start picture or the welcome screen.
    form.ShowAtStart();
    return QApplication::exec();
}
