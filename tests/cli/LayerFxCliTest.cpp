// lumivra-cli layer-effects and lens-flare: the same pixels as the engine calls the dialogs
// make, and clear refusals of bad values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "CliRun.h"
#include "core/engines/LayerEffects.h"
#include "core/engines/LensFlare.h"
#include "core/io/PictureIO.h"

namespace lumivra {
namespace {

// Each input exists twice, as a file for the command and as a member for the engine call, so the
// expected pixels never depend on reading the files back.
class LayerFxCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("lumivra_layerfx_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(FDir);
        // The options separate their values with commas, so a comma in the folder name shows that
        // a file name is kept whole, whether it comes first or last in its list.
        std::filesystem::create_directories(FDir / "a,b");
        // A transparent picture with an opaque shape, and a texture and a gradient whose
        // names hold commas.
        TLayerBitmap shape(48, 40, RGB(200, 120, 40), 0);
        // The opaque block is 20 x 16 and leaves 14 pixels clear at the sides and 12 above and
        // below, room for effects that paint outside the shape.
        for (int y = 12; y < 28; ++y)
            for (int x = 14; x < 34; ++x) shape.Alpha.Set(x, y, 255);
        FShape = shape;
        WritePicture(Path("in.png"), {TPictureImage{shape, 0}});
        TLayerBitmap tex(7, 5, RGB(10, 200, 90));
        // One odd pixel makes the texture uneven, so a wrong scale can show in the result.
        tex.Colour.SetColor(3, 2, RGB(250, 0, 0));
        FTexture = tex.Colour;
        WritePicture(Path("a,b/tex.png"), {TPictureImage{tex, 0}});
        FGradient.Stops = {{255, 0, 0, 255, 0}, {0, 0, 255, 128, 100}};
        FGradient.Save(Path("a,b/g.grd"));
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const char* name) const { return (FDir / name).string(); }
    // For command lines, where the shell strips the quotes; library calls take Path.
    std::string Q(const char* name) const { return "'" + Path(name) + "'"; }
    TLayerBitmap Out() const { return ReadPicture(Path("out.png")).front().Bitmap; }

    std::filesystem::path FDir;
    TLayerBitmap FShape;
    TRaster FTexture;
    TZenthGradient FGradient;
};

TEST_F(LayerFxCli, EveryEffectGivesTheEnginesPixels) {
    // All eight effects are asked for in one run and must act like a single set of settings handed
    // to ApplyLayerEffects, not like separate passes over the picture.
    const auto r = Cli("layer-effects " + Q("in.png") + " " + Q("out.png") + " --drop-shadow 90,6,3,70,102030" +
                       " --outline 2,ff8000 --texturize " + Q("a,b/tex.png") + ",50,60 --emboss 30,4,80,3" +
                       " --chrome 200,5,90,4 --gradient-edges " + Q("a,b/g.grd") + ",4,inverse" +
                       " --backlight 100,20,10,2,4," + Q("a,b/g.grd") + " --outer-glow 6,3,00ff00");
    ASSERT_EQ(r.Code, 0) << r.Out;
    TLayerEffects e;
    e.DropShadowOn = true;
    // The option's values 90,6,3,70,102030 are read in this order: angle, radius, blur, opacity,
    // colour.
    e.ShadowAngle = 90, e.ShadowRadius = 6, e.ShadowBlur = 3, e.ShadowOpacity = 70, e.ShadowColor = RGB(0x10, 0x20, 0x30);
    e.OutlineOn = true;
    e.OutlineWidth = 2, e.OutlineColor = RGB(0xFF, 0x80, 0);
    e.TexturizeOn = true;
    e.Texture = FTexture, e.TextureScale = 50, e.TextureOpaque = 60;
    e.EmbossOn = true;
    // Emboss and chrome share one order of values: angle, width, opacity, blur.
    e.EmbossAngle = 30, e.EmbossWidth = 4, e.EmbossOpacity = 80, e.EmbossBlur = 3;
    e.ChromeOn = true;
    e.ChromeAngle = 200, e.ChromeWidth = 5, e.ChromeOpacity = 90, e.ChromeBlur = 4;
    e.GradientEdgesOn = true;
    // The file comes first here, then the number of rings; the trailing word sets the inverse
    // flag.
    e.EdgesGradient = FGradient, e.EdgeRings = 4, e.EdgesInverse = true;
    e.BacklightOn = true;
    // Five numbers come before the file: angle 100, distance 20, expand 10, blur 2, spacing 4.
    e.BacklightGradient = FGradient, e.BacklightAngle = 100, e.BacklightDistance = 20, e.BacklightExpand = 10;
    e.BacklightBlur = 2, e.BacklightSpacing = 4;
    e.OuterGlowOn = true;
    e.GlowRadius = 6, e.GlowBlur = 3, e.GlowColor = RGB(0, 0xFF, 0);
    // The engine changes its bitmap in place, so it works on a copy and FShape stays usable for
    // the next comparisons.
    TLayerBitmap want = FShape;
    ApplyLayerEffects(want, e);
    EXPECT_TRUE(Out() == want);

    // One effect alone.
    ASSERT_EQ(Cli("layer-effects " + Q("in.png") + " " + Q("out.png") + " --outline 3,#80ffff").Code, 0);
    TLayerBitmap outline = FShape;
    Outline(outline, 3, RGB(0x80, 0xFF, 0xFF));
    EXPECT_TRUE(Out() == outline);
    // None: the picture as it was.
    ASSERT_EQ(Cli("layer-effects " + Q("in.png") + " " + Q("out.png")).Code, 0);
    EXPECT_TRUE(Out() == FShape);
}

TEST_F(LayerFxCli, LensFlareFromASeed) {
    ASSERT_EQ(Cli("lens-flare " + Q("in.png") + " " + Q("out.png") + " 30,10 --brightness 9 --radius 2 --rays 5 --length 40 --seed 77").Code, 0);
    // One generator serves both steps: the elements are drawn first, then the plan goes on from
    // where they stopped. Seeding again in between or swapping the two would give other pixels.
    TFlareRandom random(77);
    const TFlareElements elements = MakeFlareElements(random);
    TLensFlareSettings s;
    s.Source = {30, 10};
    s.Brightness = 9, s.Radius = 2, s.Rays = 5, s.RaysLength = 40;
    TLayerBitmap want = FShape;
    // 48 and 40 are the size of in.png. Only the colour is rendered, so the comparison also
    // demands an unchanged alpha.
    RenderLensFlare(want.Colour, PlanLensFlare(48, 40, s, elements, random));
    EXPECT_TRUE(Out() == want);
}

TEST_F(LayerFxCli, BadValuesAreRefusedAndNothingIsWritten) {
    struct TCase {
        std::string Args;
        int Code;
        const char* Says;
    };
    const std::string io = Q("in.png") + " " + Q("out.png");
    // Several rows sit just outside a limit: width 0 for 1 to 50, spacing 0 for 1 to 30, rays 2
    // for 3 to 20. A repeated option is refused rather than letting the last one win, and a file
    // that cannot be used gives 1 instead of 2.
    const TCase cases[] = {
        {"layer-effects " + io + " --outline 0,ff0000", 2, "line width must be from 1 to 50"},
        {"layer-effects " + io + " --outline 5,red", 2, "RRGGBB"},
        {"layer-effects " + io + " --drop-shadow 45,5,5,50", 2, "expects 5 values"},
        {"layer-effects " + io + " --backlight 0,10,10,1,0," + Q("a,b/g.grd"), 2, "spacing must be from 1 to 30"},
        {"layer-effects " + io + " --texturize " + Q("a,b/tex.png") + ",5,50", 2, "scale must be from 10 to 200"},
        {"layer-effects " + io + " --emboss 45,5,80,5 --emboss 45,5,80,5", 2, "given twice"},
        {"layer-effects " + io + " --glow 5,5,ffffff", 2, "unknown option"},
        {"layer-effects " + io + " --texturize " + Q("missing.png") + ",50,50", 1, "missing.png"},
        {"layer-effects " + io + " --gradient-edges " + Q("in.png") + ",3", 1, ""},
        {"lens-flare " + io + " 10", 2, "X,Y"},
        {"lens-flare " + io + " 10,10 --rays 2", 2, "rays must be from 3 to 20"},
        {"lens-flare " + io + " 10,10 --seed -1", 2, "seed"},
        {"lens-flare " + Q("missing.png") + " " + Q("out.png") + " 1,1", 1, "missing.png"},
    };
    for (const TCase& c : cases) {
        const auto r = Cli(c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.Says), std::string::npos) << c.Args << "\n" << r.Out;
        // The rows share out.png, so it must be absent after each of them.
        EXPECT_FALSE(std::filesystem::exists(Path("out.png"))) << c.Args;
    }
}

} // namespace
} // namespace lumivra
