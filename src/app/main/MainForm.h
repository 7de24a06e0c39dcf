#pragma once
// The editor's main window.
#include <QMainWindow>

namespace lumivra {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;
};

} // namespace lumivra
