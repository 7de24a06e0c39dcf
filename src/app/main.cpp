// lumivra: the editor.
#include <QApplication>

#include "app/main/MainForm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivra"));
    QApplication::setApplicationVersion(QStringLiteral(LUMIVRA_VERSION));
    lumivra::TMainForm form;
    form.show();
    return QApplication::exec();
}
