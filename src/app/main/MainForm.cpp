#include "app/main/MainForm.h"

#include <QStatusBar>

namespace lumivra {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Lumivra"));
    setObjectName(QStringLiteral("MainForm"));
    resize(1024, 720);
    statusBar();
}

TMainForm::~TMainForm() = default;

} // namespace lumivra
