/*
 * Shows a modal window for setting an adjustment's values, with small before and after pictures.
 * An adjustment that asks for a page gets one row per parameter, and a changed row restarts a
 * short timer that leads to UpdatePreview. Prepare selects the page and makes a reduced copy of
 * the area to be worked on; previews run on fresh copies of it, so they leave the document alone.
 * After Execute returns true, the caller reads Values() from the page still selected and applies
 * them itself.
 */
#include "app/effects/AdjustForm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/controls/DialogButtons.h"
#include "app/document/Clipboard.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Resample.h"

namespace lumivra {

// ---------------------------------------------------------------- one value

TAdjustValueRow::TAdjustValueRow(const TAdjustParam& param, QWidget* parent) : QWidget(parent), FParam(param) {
    setObjectName(QString::fromStdString(param.Name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A parameter with named choices becomes a list whose value is the position chosen; otherwise
    // a slider and a number box share one value.
    if (!param.Choices.empty()) {
        FChoices = new QComboBox(this);
        for (const std::string& c : param.Choices) FChoices->addItem(QString::fromStdString(c));
        row->addWidget(FChoices, 1);
        connect(FChoices, &QComboBox::currentIndexChanged, this, [this] { emit Changed(); });
    } else {
        // QSlider holds whole numbers, so it works in units of the last decimal: with 2 decimals,
        // a range of 0.1 to 5 becomes 10 to 500, and slider position 150 means 1.50. Rounding
        // matters because 0.29 * 100 comes out just below 29 in floating point, and a plain cast
        // would give 28.
        FScale = std::pow(10.0, param.Decimals);
        FSlider = new QSlider(Qt::Horizontal, this);
        FSlider->setRange(int(std::lround(param.Min * FScale)), int(std::lround(param.Max * FScale)));
        FSlider->setMinimumWidth(180);
        FBox = new QDoubleSpinBox(this);
        FBox->setDecimals(param.Decimals);
        FBox->setRange(param.Min, param.Max);
        FBox->setSingleStep(1.0 / FScale);
        // Typed numbers are reported when the entry is finished, not after each key, so half-typed
        // values start no preview.
        FBox->setKeyboardTracking(false);
        row->addWidget(FSlider, 1);
        row->addWidget(FBox);
        connect(FSlider, &QSlider::valueChanged, this, [this](int v) {
            // Setting the partner control fires its own signal; FSyncing stops that echo, so one
            // move emits Changed once.
            if (FSyncing) return;
            FSyncing = true;
            FBox->setValue(v / FScale);
            FSyncing = false;
            emit Changed();
        });
        connect(FBox, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            if (FSyncing) return;
            FSyncing = true;
            FSlider->setValue(int(std::lround(v * FScale)));
            FSyncing = false;
            emit Changed();
        });
    }
    SetValue(param.Default);
}

double TAdjustValueRow::Value() const { return FChoices ? double(FChoices->currentIndex()) : FBox->value(); }

void TAdjustValueRow::SetValue(double v) {
    if (FChoices) {
        FChoices->setCurrentIndex(int(std::lround(v)));
        return;
    }
    FBox->setValue(v);  // moves the slider through the box's signal
}

// ---------------------------------------------------------------- the window

TAdjustForm::TAdjustForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AdjustForm"));
    setModal(true);
    auto* main = new QVBoxLayout(this);

    auto* previews = new QHBoxLayout;
    auto box = [this, previews](const QString& title, QLabel*& label) {
        auto* g = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(g);
        label = new QLabel(g);
        label->setObjectName(title);
        label->setFixedSize(kPreviewSide, kPreviewSide);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: #3a3a3a;"));
        l->addWidget(label);
        previews->addWidget(g);
    };
    box(QStringLiteral("Before"), FBefore);
    box(QStringLiteral("After"), FAfter);
    main->addLayout(previews);

    FPages = new QStackedWidget(this);
    main->addWidget(FPages);

    QHBoxLayout* buttons = OkCancelRow(FOk, FCancel);
    FReset = new QPushButton(QStringLiteral("Reset"), this);
    FReset->setObjectName(QStringLiteral("Reset"));
    buttons->insertWidget(0, FReset);
    main->addLayout(buttons);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FReset, &QPushButton::clicked, this, [this] {
        for (TAdjustValueRow* r : Rows()) r->SetValue(r->Param().Default);
    });

    FTimer = new QTimer(this);
    // Calling start() on a running timer begins the 30 ms again, so a quick run of changes, such
    // as Reset setting several rows, ends in one preview.
    FTimer->setSingleShot(true);
    FTimer->setInterval(30);
    connect(FTimer, &QTimer::timeout, this, [this] { UpdatePreview(); });

    for (const TAdjustment& a : Adjustments())
        if (a.Page) PageFor(a);
}

QWidget* TAdjustForm::PageFor(const TAdjustment& a) {
    const QString key = QString::fromStdString(a.Caption);
    // Pages are kept by caption, so the values set last time are still there when the window opens
    // again. Two entries with the same caption would share a page.
    if (QWidget* p = FPageOf.value(key)) return p;
    auto* page = new QWidget(FPages);
    page->setObjectName(key);
    auto* form = new QFormLayout(page);
    for (const TAdjustParam& p : a.Params) {
        auto* row = new TAdjustValueRow(p, page);
        form->addRow(QString::fromStdString(p.Name) + QLatin1Char(':'), row);
        connect(row, &TAdjustValueRow::Changed, this, [this] { ScheduleUpdate(); });
    }
    if (a.Params.empty()) form->addRow(new QLabel(QStringLiteral("This adjustment has no settings."), page));
    FPages->addWidget(page);
    FPageOf.insert(key, page);
    return page;
}

QList<TAdjustValueRow*> TAdjustForm::Rows() const {
    QWidget* page = FPages->currentWidget();
    // Children come back in the order they were created, which is the order of the adjustment's
    // parameters; Values() depends on this to match each number to its parameter.
    return page ? page->findChildren<TAdjustValueRow*>(QString(), Qt::FindDirectChildrenOnly) : QList<TAdjustValueRow*>();
}

TAdjustValues TAdjustForm::Values() const {
    TAdjustValues v;
    for (TAdjustValueRow* r : Rows()) v.push_back(r->Value());
    return v;
}

void TAdjustForm::Prepare(TPicSheet& doc, const TAdjustment& adjustment, const TAdjustContext& context) {
    FCurrent = &adjustment;
    FContext = context;
    QString title = QString::fromStdString(adjustment.Caption);
    while (title.endsWith(QLatin1Char('.'))) title.chop(1);
    setWindowTitle(title);
    QWidget* page = PageFor(adjustment);
    FPages->setCurrentWidget(page);
    // The window takes the size of the page shown, not of the largest page.
    for (int i = 0; i < FPages->count(); ++i)
        FPages->widget(i)->setSizePolicy(FPages->widget(i) == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                         FPages->widget(i) == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    FPages->adjustSize();
    adjustSize();

    // The small copy: the working area (or the whole layer for layer-wide work), fitted into
    // the preview box.
    FSource = TLayerBitmap();
    // FSource stays empty for a document without layers or a work rectangle without width; both
    // previews are then blank.
    if (doc.Pic.LayerCount() > 0) {
        const TLayerBitmap& layer = doc.Pic.CurrentLayer().Bitmap;
        TLayerBitmap area;
        if (adjustment.Scope == TAdjustScope::Layer) {
            // This is a copy, so moving area into FSource later leaves the document's layer
            // intact.
            area = layer;
        } else {
            const TWorkRect w = doc.GetWorkRect();
            if (w.Width > 0) {
                area = TLayerBitmap(w.Width, w.Height);
                for (int y = 0; y < w.Height; ++y) {
                    std::copy_n(layer.Colour.Pixel(w.Left, w.Top + y), std::size_t(w.Width) * 3, area.Colour.Row(y));
                    std::copy_n(layer.Alpha.Pixel(w.Left, w.Top + y), std::size_t(w.Width), area.Alpha.Row(y));
                }
            }
        }
        if (!area.Empty()) {
            // The factor never exceeds 1, so small areas keep their size. An area four times the
            // box in width and twice in height gets k = 0.25 and fills the width and half the
            // height. The lower limit of 1 keeps a thin area from vanishing: height 2 at k = 0.1
            // rounds to 0 and becomes 1.
            const double k = std::min(1.0, double(kPreviewSide) / std::max(area.Width(), area.Height()));
            const int pw = std::max(1, int(std::lround(area.Width() * k))), ph = std::max(1, int(std::lround(area.Height() * k)));
            if (k < 1)
                ResampleThumbnail(area, FSource, pw, ph, TResampleFilter::Triangle);
            else
                FSource = std::move(area);
        }
    }
    FBeforeImage = FSource.Empty() ? QImage() : LayerToImage(FSource);
    FBefore->setPixmap(QPixmap::fromImage(FBeforeImage));
    UpdatePreview();
}

void TAdjustForm::ScheduleUpdate() { FTimer->start(); }

void TAdjustForm::UpdatePreview() {
    FTimer->stop();
    if (!FCurrent || FSource.Empty()) {
        FAfterImage = QImage();
        FAfter->setPixmap(QPixmap());
        return;
    }
    // Working on a copy keeps adjustments from piling up over successive previews.
    TLayerBitmap after = FSource;
    // The preview's work is not the command's: the status bar's progress stays as it is.
    TProgressHook previous = SetProgressHook({});
    try {
        ApplyAdjustment(*FCurrent, after, Values(), FContext);
    } catch (...) {
        // The hook must go back on failure as well, before the exception travels on; otherwise the
        // empty one would stay in place for later commands.
        SetProgressHook(std::move(previous));
        throw;
    }
    SetProgressHook(std::move(previous));
    FAfterImage = LayerToImage(after);
    QPixmap pm = QPixmap::fromImage(FAfterImage);
    if (pm.width() > kPreviewSide || pm.height() > kPreviewSide)  // a turned picture grows
        pm = pm.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    FAfter->setPixmap(pm);
}

bool TAdjustForm::Execute(TPicSheet& doc, const TAdjustment& adjustment, const TAdjustContext& context) {
    Prepare(doc, adjustment, context);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    // A change made just before closing may have left the timer running; without this a preview
    // would be computed for a closed window.
    FTimer->stop();
    return ok;
}

} // namespace lumivra
