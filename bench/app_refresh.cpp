// The main window's refresh, which runs after every command, on a 6000 x 4000 photo-like
// picture of three layers: once with nothing changed since the last refresh (what most
// refreshes see: tab changes, menu commands that only ask) and once after the current
// layer changed (colour count, navigator thumbnail, layer row thumbnail, histogram).
// Run: bench_app_refresh (uses the offscreen platform; its own settings folder).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRadioButton>

#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/LayerCommands.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;

namespace {

TMainForm& Form() {
    static TMainForm* form = [] {
        auto* f = new TMainForm;
        f->resize(1600, 1000);
        f->show();
        TPicSheet* d = f->Documents().CreatePicture("bench", 6000, 4000, 1, false);
        TRaster& r = d->Pic.CurrentLayer().Bitmap.Colour;
        std::uint32_t s = 12345;
        for (int y = 0; y < r.Height(); ++y) {
            std::uint8_t* row = r.Row(y);
            for (int x = 0; x < r.Width(); ++x) {
                s = s * 1103515245u + 12345u;
                row[3 * x] = std::uint8_t(x / 24 + (s >> 28));
                row[3 * x + 1] = std::uint8_t(y / 16 + (s >> 29));
                row[3 * x + 2] = std::uint8_t((x + y) / 40 + (s >> 30));
            }
        }
        CreateTransparentLayer(*d);
        CreateWhiteLayer(*d);
        SetCurrentLayer(*d, 0);
        d->Changed();
        if (auto* grey = f->findChild<QRadioButton*>(QStringLiteral("Gray"))) grey->click();
        f->RefreshMainWindow();
        return f;
    }();
    return *form;
}

void BM_RefreshUnchanged(benchmark::State& state) {
    TMainForm& f = Form();
    for (auto _ : state) f.RefreshMainWindow();
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterChange(benchmark::State& state) {
    TMainForm& f = Form();
    TPicSheet* d = f.ActiveDocument();
    int i = 0;
    for (auto _ : state) {
        d->Pic.CurrentLayer().Bitmap.Colour.SetColor(i % 6000, 0, TColor(i));
        ++i;
        d->Changed();
        f.RefreshMainWindow();
    }
}
BENCHMARK(BM_RefreshAfterChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = QDir::tempPath() + QStringLiteral("/lumivra-bench-refresh");
    QDir(config).removeRecursively();
    qputenv("LUMIVRA_CONFIG_DIR", config.toUtf8());
    QDir().mkpath(config);
    QFile ini(config + QStringLiteral("/lumivra.ini"));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[Options]\nShowWelcomeForm=0\n");
    ini.close();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
