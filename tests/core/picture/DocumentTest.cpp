/*
 * Checks how the document table opens, creates, saves and closes pictures, and how a document
 * handles zoom, crop, work copies and change reports. The Documents fixture replaces dialogs with
 * a scripted host and the disk with maps in memory, both connected to the table before a test body
 * runs. A table call takes its answers from the host's queues and its pictures from the fake
 * files, and leaves questions, dialog titles and written bitmaps behind for the checks. Answers
 * therefore have to be queued before the call that uses them, and a used one is gone from its
 * queue. The last tests cover the size texts of the new picture dialog and need no document.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/Errors.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/LayerCommands.h"
#include "core/tools/CropTool.h"
#include "core/tools/DocumentTools.h"

using namespace lumivra;

namespace {

// Drags a crop rectangle on a document with the crop tool.
TCropTool& DragCrop(TPicSheet& d, TPoint from, TPoint to) {
    TDocumentTools& tools = ToolsOf(d);
    // The crop tool has to be chosen before the mouse events, because they go to the document's
    // current tool. The button is released without applying anything, so the crop is left pending.
    d.SetTool("Crop");
    tools.MouseDown(d, TMouseButton::Left, 0, from);
    tools.MouseMove(d, ssLeft, to);
    tools.MouseUp(d, TMouseButton::Left, 0, to);
    // Callers keep this reference and ask it for Pending() after switching to another tool.
    return *tools.Crop();
}

// Answers the documents' questions from a script and remembers what was asked.
struct TScriptedHost : IDocumentHost {
    // Confirm, Notice and the scripted Yes/No/Cancel questions all append here, so back() is the
    // latest text whatever kind of question it was.
    std::vector<std::string> Questions;
    bool Answer = true;
    std::vector<std::string> SaveDialogs;   // titles
    std::vector<std::string> SaveChoices;   // answers, in turn; empty string = cancel
    std::vector<std::string> MultiImageTargets;
    bool MultiImageOk = true;
    int Refreshes = 0;

    std::vector<TAnswer> CloseAnswers;     // Yes/No/Cancel questions, in turn; then Answer
    bool Confirm(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    TAnswer AskYesNoCancel(const std::string& text) override {
        // With no script the base class decides. Tests that set only Answer rely on that path
        // coming back through Confirm, where false counts as No.
        if (CloseAnswers.empty()) return IDocumentHost::AskYesNoCancel(text);
        Questions.push_back(text);
        const TAnswer a = CloseAnswers.front();
        CloseAnswers.erase(CloseAnswers.begin());
        return a;
    }
    void Notice(const std::string& text) override { Questions.push_back(text); }
    std::optional<std::string> AskSaveFileName(TPicSheet&, const std::string& title, const std::string&) override {
        SaveDialogs.push_back(title);
        // A dialog nobody scripted counts as cancelled, so a forgotten answer shows up as a failed
        // save.
        if (SaveChoices.empty()) return std::nullopt;
        std::string c = SaveChoices.front();
        SaveChoices.erase(SaveChoices.begin());
        if (c.empty()) return std::nullopt;
        return c;
    }
    bool MultiImageSave(TPicSheet&, const std::string& target) override {
        MultiImageTargets.push_back(target);
        return MultiImageOk;
    }
    void RefreshMainWindow() override { ++Refreshes; }
};

// Keeps pictures in memory in place of the disk. The hooks capture this, so the object has to stay
// where it is while the table calls them.
struct TFakeFiles {
    std::map<std::string, std::vector<TOpenedImage>> ToRead;
    std::map<std::string, TLayerBitmap> Written;
    // Paths that are taken although nothing was written to them in the test. Written paths count
    // as existing as well, so saving twice to one path meets the overwrite question.
    std::set<std::string> Existing;

    void Install(TDocumentTable& t) {
        t.Files.Read = [this](const std::string& path) {
            auto it = ToRead.find(path);
            // An unknown path throws, which is how tests get an unreadable file: they just don't
            // register it.
            if (it == ToRead.end()) throw ELumivraError("Cannot read " + path);
            return it->second;
        };
        t.Files.Write = [this](const std::string& path, const TLayerBitmap& b, const TPicSheet&) { Written[path] = b; };
        t.Files.Exists = [this](const std::string& path) { return Existing.count(path) > 0 || Written.count(path) > 0; };
    }
};

// Makes n images that can be told apart: size and delay grow by one per image. Images(5, 40, 30,
// 10) gives 40 x 30 up to 44 x 34 with delays 10 to 14.
std::vector<TOpenedImage> Images(int n, int w = 40, int h = 30, int delay = 0) {
    std::vector<TOpenedImage> v;
    for (int i = 0; i < n; ++i) v.push_back({TLayerBitmap(w + i, h + i, RGB(std::uint8_t(i), 0, 0)), delay + i});
    return v;
}

class Documents : public ::testing::Test {
protected:
    // Declared before Table, so that the host is built first and destroyed after the table that
    // was given its address.
    TScriptedHost Host;
    TDocumentTable Table{&Host};
    TFakeFiles Files;
    void SetUp() override {
        Files.Install(Table);
        // New documents take over this tool, which is why the opened ones below report "Brush".
        Table.Options.CurrentTool = "Brush";
    }
};

} // namespace

TEST_F(Documents, MultiImageFilesOpenAsNamedLayers) {
    TPicSheet& gif = Table.OpenImages("/p/a.gif", Images(5, 40, 30, 10), true);
    ASSERT_EQ(gif.Pic.LayerCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gif.Pic.Layers[i].Name, "Frame " + std::to_string(i));
    EXPECT_TRUE(gif.Animated);
    // The frames carry delays 10 to 14; the document ends up with 14, the delay of the fifth
    // frame.
    EXPECT_EQ(gif.FrameDelay, 14);
    EXPECT_EQ(gif.Caption(), "a.gif,100%");
    EXPECT_EQ(gif.Pic.Layers.CurrentIndex(), 0);
    EXPECT_TRUE(gif.Pic.Layers[0].Locked);
    EXPECT_EQ(gif.ToolName, "Brush");

    // The upper case extension shows that the choice of "Page" names ignores case.
    TPicSheet& tif = Table.OpenImages("/p/b.TIFF", Images(3), false);
    EXPECT_EQ(tif.Pic.Layers[2].Name, "Page 2");
    EXPECT_FALSE(tif.Animated);
    std::vector<TOpenedImage> icons;
    icons.push_back({TLayerBitmap(16, 16), 0});
    icons.push_back({TLayerBitmap(32, 32), 0});
    TPicSheet& ico = Table.OpenImages("/p/c.ico", std::move(icons), false);
    EXPECT_EQ(ico.Pic.Layers[0].Name, "16x16");
    EXPECT_EQ(ico.Pic.Layers[1].Name, "32x32");
    // The picture takes the size of the first image, not of the largest one.
    EXPECT_EQ(ico.Pic.Width(), 16);

    // Two images are handed over, but a PNG keeps one layer and gets the plain "Background" name.
    TPicSheet& png = Table.OpenImages("/p/d.png", Images(2), false);
    ASSERT_EQ(png.Pic.LayerCount(), 1);
    EXPECT_EQ(png.Pic.Layers[0].Name, "Background");
    EXPECT_TRUE(png.Open);
    EXPECT_FALSE(png.Modified);
    ASSERT_EQ(png.History.Count(), 1);
    EXPECT_EQ(png.History.Entry(0).Name, "/p/d.png");
    EXPECT_EQ(Table.ActiveIndex(), png.Slot);
    // The GIF, TIFF and icon pictures stay open in slots 0 to 2, so this one gets slot 3.
    EXPECT_EQ(png.Slot, 3);
    EXPECT_FALSE(Table.Creating());
}

TEST_F(Documents, InitialZoomFitsTheWindow) {
    // 4000 is above 3000 * 0.75, so the width decides: 1000 * 0.66 / 4000 * 100 = 16.5 percent.
    EXPECT_DOUBLE_EQ(TDocumentTable::InitialZoom(4000, 3000, 1000, 800), 1000 * 0.66 / 4000 * 100);
    EXPECT_DOUBLE_EQ(TDocumentTable::InitialZoom(100, 100, 1000, 800), 100.0);
    // 300 is not above 400 * 0.75: fitted to the height.
    EXPECT_DOUBLE_EQ(TDocumentTable::InitialZoom(300, 400, 200, 300), 300 * 0.8 / 400 * 100);
    Table.Options.WindowWidth = 1000;
    TPicSheet& d = Table.OpenImages("/p/big.jpg", Images(1, 4000, 3000), false);
    EXPECT_DOUBLE_EQ(d.Zoom(), 16.5);
    // The zoom itself stays 16.5; the caption shows it as the whole number 16.
    EXPECT_EQ(d.Caption(), "big.jpg,16%");
}

TEST_F(Documents, ZoomLimitsAndPendingCrop) {
    TPicSheet& d = *Table.CreatePicture("Picture", 40, 30, 1, false);
    d.PreviewsQuality = true;
    // Zoom is held within 10 to 1600: 5 becomes 10 and 5000 becomes 1600. The filter follows the
    // resulting zoom.
    d.SetZoom(5);
    EXPECT_EQ(d.Zoom(), 10);
    EXPECT_EQ(d.ZoomFilter, TZoomFilter::FastLinear);
    d.SetZoom(5000);
    EXPECT_EQ(d.Zoom(), 1600);
    EXPECT_EQ(d.ZoomFilter, TZoomFilter::None);
    EXPECT_EQ(d.Caption(), "Picture,1600%");
    DragCrop(d, {1, 1}, {5, 5});
    // While a crop is pending, SetZoom does nothing, so the zoom stays at 1600.
    d.SetZoom(50);
    EXPECT_EQ(d.Zoom(), 1600);
}

TEST_F(Documents, PendingCropIsAskedAboutWhenTheToolChanges) {
    TPicSheet& d = *Table.CreatePicture("Picture", 40, 30, 1, false);
    // From (5, 6) to (15, 26) is 10 wide and 20 high, the picture size expected after Yes.
    TCropTool& crop = DragCrop(d, {5, 6}, {15, 26});
    Host.Answer = true;
    d.SetTool("Brush");
    EXPECT_EQ(Host.Questions.back(), "Apply Crop?");
    EXPECT_FALSE(crop.Pending());
    EXPECT_EQ(d.Pic.Width(), 10);
    EXPECT_EQ(d.Pic.Height(), 20);
    EXPECT_EQ(d.History.Entry(d.History.Count() - 1).Name, "Crop");
    DragCrop(d, {1, 1}, {5, 5});
    // No drops the pending crop and leaves the size alone, but the tool still changes.
    Host.Answer = false;
    d.SetTool("Move");
    EXPECT_FALSE(crop.Pending());
    EXPECT_EQ(d.Pic.Width(), 10);
    EXPECT_EQ(d.ToolName, "Move");
}

TEST_F(Documents, NewPictureFromTheDialogValues) {
    // The last number multiplies both sides: 10 * 120 = 1200 and 15 * 120 = 1800 pixels.
    TPicSheet* p = Table.CreatePicture("Photo", 10, 15, 120, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Pic.Width(), 1200);
    EXPECT_EQ(p->Pic.Height(), 1800);
    EXPECT_EQ(p->Pic.Layers[0].Bitmap.Colour.GetColor(1199, 1799), clWhite);
    EXPECT_EQ(p->Pic.Layers[0].Bitmap.Alpha.Get(0, 0), 255);
    EXPECT_TRUE(p->Pic.Layers[0].Locked);
    EXPECT_EQ(p->History.Entry(0).Name, "Photo");
    EXPECT_EQ(p->Caption(), "Photo,100%");
    TPicSheet* t = Table.CreatePicture("Icon", 16, 16, 1, true);
    EXPECT_EQ(t->Pic.Layers[0].Bitmap.Alpha.Get(15, 15), 0);
    EXPECT_EQ(Table.ActiveIndex(), t->Slot);
    // A side of zero yields no document and no exception, and uses up no slot.
    EXPECT_EQ(Table.CreatePicture("None", 0, 300, 1, false), nullptr);
    EXPECT_EQ(Table.OpenCount(), 2);
    EXPECT_THROW(Table.CreatePicture("Huge", 100000, 100000, 1, false), ESizeError);
    // The product of these values is far beyond 64 bits, so the size has to be refused before an
    // overflowed product could look small.
    EXPECT_THROW(Table.CreatePicture("Huger", 9999999999LL, 9999999999LL, 9999999999LL, false), ESizeError);
    // One side is tiny here, so the other has to be checked on its own as well: it doesn't fit a
    // 32 bit int.
    EXPECT_THROW(Table.CreatePicture("Tall", 1, 9999999999LL, 1, false), ESizeError);
    EXPECT_EQ(Table.OpenCount(), 2);
    // A throw must also end the creating state, because tab changes are ignored while it lasts.
    EXPECT_FALSE(Table.Creating());
}

TEST_F(Documents, SixtySixthDocumentIsRefused) {
    for (int i = 0; i < kDocumentSlots; ++i) Table.CreatePicture("P" + std::to_string(i), 2, 2, 1, false);
    EXPECT_EQ(Table.OpenCount(), 65);
    Files.ToRead["/p/x.png"] = Images(1);
    // Caught by hand instead of with EXPECT_THROW, because the message text is checked too.
    try {
        Table.OpenPicture("/p/x.png");
        FAIL() << "a 66th document was opened";
    } catch (const ELumivraError& e) {
        EXPECT_EQ(std::string(e.what()), kTooManyDocumentsMessage);
    }
    EXPECT_EQ(Table.OpenCount(), 65);
    for (int i = 0; i < kDocumentSlots; ++i) EXPECT_EQ(Table.Document(i)->FileName, "P" + std::to_string(i));
    // Closing one frees the lowest slot for the next picture.
    Table.TabsChange(7);
    // The document in slot 7 is unchanged, so closing it asks nothing. The other slots keep their
    // numbers, and the gap at 7 is filled next.
    Table.Close();
    EXPECT_EQ(Table.OpenPicture("/p/x.png").Slot, 7);
}

TEST_F(Documents, UnreadableFileLeavesNoDocument) {
    EXPECT_THROW(Table.OpenPicture("/p/missing.png"), ELumivraError);
    EXPECT_EQ(Table.OpenCount(), 0);
    // A failed read has to give back the slot, leave the creating state and activate nothing.
    EXPECT_FALSE(Table.InUse(0));
    EXPECT_FALSE(Table.Creating());
    EXPECT_EQ(Table.ActiveIndex(), -1);
}

TEST_F(Documents, ModifiedAfterAnyChangeAndClearedBySave) {
    Files.ToRead["/p/a.png"] = Images(1);
    TPicSheet& d = Table.OpenPicture("/p/a.png");
    EXPECT_FALSE(d.Modified);
    CreateWhiteLayer(d);
    EXPECT_TRUE(d.Modified);
    // The document has a path as its name, so Save writes there without a dialog.
    EXPECT_TRUE(Table.Save());
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(Files.Written.count("/p/a.png"), 1u);
    EXPECT_EQ(Files.Written["/p/a.png"].Width(), 40);
    SetLayerOpacity(d, 3);
    EXPECT_TRUE(d.Modified);
}

TEST_F(Documents, SaveOfANewPictureAsksForANameEachTime) {
    Table.CreatePicture("Picture", 4, 4, 1, false);
    // Saving doesn't rename the new picture: its name is still "Picture" after the first Save, so
    // the second one asks again and uses the next answer.
    Host.SaveChoices = {"/out/p1.png", "/out/p2.bmp"};
    EXPECT_TRUE(Table.Save());
    EXPECT_TRUE(Table.Save());
    EXPECT_EQ(Host.SaveDialogs, (std::vector<std::string>{"Save File", "Save File"}));
    EXPECT_EQ(Files.Written.size(), 2u);
    EXPECT_EQ(Table.Active()->FileName, "Picture");
    // The empty answer cancels the dialog. Save then returns false, writes nothing and keeps the
    // modified flag.
    Host.SaveChoices = {""};
    Table.Active()->Changed();
    EXPECT_FALSE(Table.Save());
    EXPECT_TRUE(Table.Active()->Modified);
    EXPECT_EQ(Files.Written.size(), 2u);
    // A multi-image target goes to its options dialog.
    Host.SaveChoices = {"/out/p.gif"};
    // The options dialog reports failure, and Save passes that on as false with the document still
    // modified.
    Host.MultiImageOk = false;
    EXPECT_FALSE(Table.Save());
    EXPECT_EQ(Host.MultiImageTargets, (std::vector<std::string>{"/out/p.gif"}));
    EXPECT_TRUE(Table.Active()->Modified);
}

TEST_F(Documents, SaveAsAsksBeforeOverwriting) {
    Files.ToRead["/p/a.png"] = Images(1);
    TPicSheet& d = Table.OpenPicture("/p/a.png");
    d.Changed();
    Files.Existing.insert("/p/old.jpg");
    Host.SaveChoices = {"/p/old.jpg"};
    Host.Answer = false;
    EXPECT_FALSE(Table.SaveAs());
    EXPECT_EQ(Host.Questions.back(), "File:/p/old.jpg already exists. Save it anyway?");
    EXPECT_TRUE(Files.Written.empty());
    // The refused attempt already used up its file name, so it is queued again.
    Host.SaveChoices = {"/p/old.jpg"};
    Host.Answer = true;
    EXPECT_TRUE(Table.SaveAs());
    EXPECT_EQ(Files.Written.count("/p/old.jpg"), 1u);
    EXPECT_EQ(d.FileName, "/p/a.png");
    EXPECT_TRUE(d.Modified) << "Save as keeps the modified flag";
    // With this option off, an existing file is overwritten without a question; the number of
    // questions has to stay the same.
    Table.Options.ShowFileExists = false;
    const auto asked = Host.Questions.size();
    Host.SaveChoices = {"/p/old.jpg"};
    EXPECT_TRUE(Table.SaveAs());
    EXPECT_EQ(Host.Questions.size(), asked);
    // The upper case extension still leads to the multi-image dialog.
    Host.SaveChoices = {"/p/anim.GIF"};
    Table.SaveAs();
    EXPECT_EQ(Host.MultiImageTargets.back(), "/p/anim.GIF");
}

TEST_F(Documents, SaveAllWritesNamedPicturesAndAsksForNewOnes) {
    Files.ToRead["/p/a.png"] = Images(1);
    Files.ToRead["/p/b.jpg"] = Images(1);
    Table.OpenPicture("/p/a.png");
    Table.CreatePicture("Picture", 4, 4, 1, false);
    Table.OpenPicture("/p/b.jpg");
    Table.Document(0)->Changed();
    Table.OpenImages("https://example.org/web.png", Images(1), false);
    // Answers are used in slot order: the first for the new picture in slot 1, the second for the
    // web picture in slot 3.
    Host.SaveChoices = {"/p/new.png", "/p/web.png"};
    Table.SaveAll();
    EXPECT_EQ(Host.SaveDialogs.size(), 2u) << "a web picture is saved like a new one";
    EXPECT_EQ(Files.Written.count("/p/web.png"), 1u);
    EXPECT_EQ(Files.Written.count("/p/a.png"), 1u);
    // This picture was never changed, which shows that Save All writes unchanged pictures too.
    EXPECT_EQ(Files.Written.count("/p/b.jpg"), 1u);
    EXPECT_EQ(Files.Written.count("/p/new.png"), 1u);
    EXPECT_TRUE(Table.Document(0)->Modified) << "Save All keeps the modified flags";
}

TEST_F(Documents, CloseAsksForChangedPicturesAndActivatesTheNextTab) {
    Table.CreatePicture("A", 4, 4, 1, false);
    Table.CreatePicture("B", 4, 4, 1, false);
    Table.CreatePicture("C", 4, 4, 1, false);
    // Close works on the active document, so B is brought to the front first.
    Table.TabsChange(1);
    Table.Document(1)->Changed();
    Host.Answer = false;
    Table.Close();
    EXPECT_EQ(Host.Questions.back(), "Picture:B not saved. Save it before close?");
    EXPECT_FALSE(Table.InUse(1));
    // Slots don't move up when one is closed: C stays in slot 2 and becomes active as the next
    // tab.
    EXPECT_EQ(Table.ActiveIndex(), 2);
    EXPECT_EQ(Table.Active()->FileName, "C");
    Table.Close();
    // Nothing is open after slot 2, so the table falls back to A in slot 0.
    EXPECT_EQ(Table.ActiveIndex(), 0);
    // Yes runs "Save as"; a cancelled dialog keeps the picture open.
    Table.Active()->Changed();
    Host.Answer = true;
    Host.SaveChoices = {""};
    EXPECT_FALSE(Table.CloseAll());
    EXPECT_EQ(Host.SaveDialogs.size(), 1u);
    EXPECT_EQ(Table.OpenCount(), 1);
    EXPECT_EQ(Table.ActiveIndex(), 0);
    Host.Answer = false;
    EXPECT_TRUE(Table.CloseAll());
    EXPECT_EQ(Table.OpenCount(), 0);
    EXPECT_EQ(Table.ActiveIndex(), -1);
}

TEST_F(Documents, ClosingKeepsEveryPictureWhoseChangesWereNotWritten) {
    // Three pictures, the middle one changed; Close All (and Close on the middle one) asks
    // about it with Yes, No and Cancel.
    enum TSave { NoDialog, Written, DialogCancelled, OverwriteRefused, WriteFails };
    struct TCase {
        const char* What;
        TAnswer Answer;
        // What happens after Yes; the code below turns it into scripted answers and fake files.
        TSave Save;
        bool Closed;  // the changed picture is closed (and Close All goes on)
    } cases[] = {
        {"Yes, saved", TAnswer::Yes, Written, true},
        {"Yes, save dialog cancelled", TAnswer::Yes, DialogCancelled, false},
        {"Yes, overwrite refused", TAnswer::Yes, OverwriteRefused, false},
        {"Yes, the write fails", TAnswer::Yes, WriteFails, false},
        {"No", TAnswer::No, NoDialog, true},
        {"Cancel", TAnswer::Cancel, NoDialog, false},
    };
    for (bool closeAll : {true, false}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (closeAll ? ", Close All" : ", Close"));
            // A fresh host, table and file set per case, in place of the fixture's, so that no
            // answer or document carries over.
            TScriptedHost host;
            TDocumentTable table(&host);
            TFakeFiles files;
            files.Install(table);
            table.CreatePicture("A", 4, 4, 1, false);
            table.CreatePicture("B", 4, 4, 1, false);
            table.CreatePicture("C", 4, 4, 1, false);
            table.Document(1)->Changed();
            host.CloseAnswers = {c.Answer};
            if (c.Save == Written) host.SaveChoices = {"/p/b.png"};
            if (c.Save == DialogCancelled) host.SaveChoices = {""};
            if (c.Save == OverwriteRefused) {
                host.SaveChoices = {"/p/old.png"};
                files.Existing.insert("/p/old.png");
                // Affects only the overwrite question, since the question about closing is
                // answered from CloseAnswers.
                host.Answer = false;  // "File:... already exists. Save it anyway?" No
            }
            if (c.Save == WriteFails) {
                host.SaveChoices = {"/p/b.png"};
                // Replaces the hook set by Install, so the failure comes after the file name was
                // accepted.
                table.Files.Write = [](const std::string&, const TLayerBitmap&, const TPicSheet&) {
                    throw ELumivraError("disk full");
                };
            }
            bool result = false;
            if (c.Save == WriteFails) {
                // A failed write leaves Close and Close All as an exception. There is no return
                // value then, which is why result is not compared for this case.
                if (closeAll) {
                    EXPECT_THROW(table.CloseAll(), ELumivraError);
                } else {
                    table.TabsChange(1);
                    EXPECT_THROW(table.Close(), ELumivraError);
                }
            } else if (closeAll) {
                result = table.CloseAll();
            } else {
                table.TabsChange(1);
                result = table.Close();
            }
            // The first question is checked, not the last, because an overwrite question may
            // follow it.
            ASSERT_EQ(host.Questions.front(), "Picture:B not saved. Save it before close?");
            EXPECT_EQ(table.InUse(1), !c.Closed);
            if (c.Save != WriteFails) {
                EXPECT_EQ(result, c.Closed);
            }
            // The check above doesn't stop the test, so the slot is looked at only if it is really
            // in use.
            if (!c.Closed && table.InUse(1)) {
                EXPECT_TRUE(table.Document(1)->Open);
                EXPECT_TRUE(table.Document(1)->Modified);
                EXPECT_EQ(table.Document(1)->History.Count(), 1) << "its history is kept";
                EXPECT_EQ(table.ActiveIndex(), 1) << "the picture kept open is the one shown";
            }
            // Close All goes upwards through the slots: A is gone by the time B is asked about,
            // and C is reached only if B was closed.
            if (closeAll) {
                EXPECT_FALSE(table.InUse(0)) << "pictures before it were closed";
                EXPECT_EQ(table.InUse(2), !c.Closed) << "Close All stops at a picture kept open";
            } else {
                EXPECT_TRUE(table.InUse(0));
                EXPECT_TRUE(table.InUse(2));
            }
            if (c.Save == Written) {
                EXPECT_EQ(files.Written.count("/p/b.png"), 1u);
            }
        }
    }
}

TEST_F(Documents, FailedSaveOnCloseKeepsThePicture) {
    Table.CreatePicture("A", 4, 4, 1, false);
    Table.Active()->Changed();
    Table.Files.Write = [](const std::string&, const TLayerBitmap&, const TPicSheet&) {
        throw ELumivraError("disk full");
    };
    Host.Answer = true;
    Host.SaveChoices = {"/p/a.png"};
    EXPECT_THROW(Table.Close(), ELumivraError);
    // Stops the test here if the slot is empty, because the next lines use the document in it.
    ASSERT_TRUE(Table.InUse(0));
    EXPECT_TRUE(Table.Document(0)->Open);
    EXPECT_EQ(Table.Document(0)->History.Count(), 1);
}

TEST_F(Documents, TabsChangeIsIgnoredWhileCreating) {
    Table.CreatePicture("A", 4, 4, 1, false);
    Table.CreatePicture("B", 4, 4, 1, false);
    // BuildDocument starts a document without finishing it, which leaves the table creating. B in
    // slot 1 stays active although slot 0 is asked for.
    Table.BuildDocument("C");
    Table.TabsChange(0);
    EXPECT_EQ(Table.ActiveIndex(), 1);
}

TEST_F(Documents, WorkCopyWithAndWithoutSelection) {
    TPicSheet& d = *Table.CreatePicture("A", 6, 5, 1, false);
    // A marker value: a work copy carries colours only, so this alpha has to come through
    // unchanged.
    d.Pic.Layers[0].Bitmap.Alpha.Set(2, 2, 9);
    TWorkRect w = d.GetWorkRect();
    // Right and Bottom are the last pixels inside: 6 columns give Right 5. The TRect given to
    // SelectRect further down excludes its right and bottom edges.
    EXPECT_EQ(w.Left, 0);
    EXPECT_EQ(w.Right, 5);
    EXPECT_EQ(w.Bottom, 4);
    EXPECT_EQ(w.Width, 6);
    EXPECT_EQ(w.Height, 5);
    d.TakeWorkCopy();
    d.WorkCopy.Fill(clRed);
    d.PutWorkCopy();
    EXPECT_EQ(d.Pic.Layers[0].Bitmap.Colour.GetColor(5, 4), clRed);
    EXPECT_EQ(d.Pic.Layers[0].Bitmap.Alpha.Get(2, 2), 9) << "alpha untouched";

    // An L-shaped selection: the bounding rectangle is copied, only selected pixels written.
    d.Pic.Selection().SelectRect({1, 1, 4, 2});
    // Adds one pixel below the row (1..3, 1), so the bounds grow to 3 x 2 while (2, 2) and (3, 2)
    // stay unselected.
    d.Pic.Selection().Set(1, 2, 255);
    w = d.GetWorkRect();
    EXPECT_EQ(w.Left, 1);
    EXPECT_EQ(w.Top, 1);
    EXPECT_EQ(w.Right, 3);
    EXPECT_EQ(w.Bottom, 2);
    d.TakeWorkCopy();
    EXPECT_EQ(d.WorkCopy.Width(), 3);
    EXPECT_EQ(d.WorkCopy.Height(), 2);
    d.WorkCopy.Fill(clBlue);
    d.PutWorkCopy();
    const TRaster& c = d.Pic.Layers[0].Bitmap.Colour;
    EXPECT_EQ(c.GetColor(1, 1), clBlue);
    EXPECT_EQ(c.GetColor(3, 1), clBlue);
    EXPECT_EQ(c.GetColor(1, 2), clBlue);
    // Inside the copied rectangle but not selected, so the blue of the work copy must not arrive
    // here.
    EXPECT_EQ(c.GetColor(2, 2), clRed);
    EXPECT_EQ(c.GetColor(0, 0), clRed);

    // The processing pass works the same way.
    TProcessingPass pass(d);
    ASSERT_EQ(pass.Work().Width(), 3);
    pass.Work().Fill(clLime);
    // Read before End, because End is the step that writes the pixels back and reports the change.
    const auto v = d.Version();
    pass.End();
    EXPECT_GT(d.Version(), v);
    EXPECT_EQ(c.GetColor(3, 1), clLime);
    EXPECT_EQ(c.GetColor(3, 2), clRed);
}

TEST_F(Documents, ChangeNotificationsCarryTheArea) {
    TPicSheet& d = *Table.CreatePicture("A", 6, 5, 1, false);
    std::vector<TRect> areas;
    d.OnChange = [&](const TRect& r) { areas.push_back(r); };
    // Moves the layer without moving the selection, so that layer and picture coordinates differ.
    d.Pic.Layers[0].PosX = 10;
    d.Pic.Selection().SelectRect({1, 1, 3, 2});
    d.TakeWorkCopy();
    d.PutWorkCopy();
    ASSERT_EQ(areas.size(), 1u);
    // The selection 1..3 in the layer is reported in picture coordinates: 1 + 10 = 11 and 3 + 10 =
    // 13. PutWorkCopy reports once, TakeWorkCopy not at all.
    EXPECT_EQ(areas[0], (TRect{11, 1, 13, 2}));
}

TEST_F(Documents, OpenedPicturesKeepTheirExifAndNewOnesHaveNone) {
    Files.ToRead["/p/cam.jpg"] = Images(1);
    Table.Files.ReadExif = [](const std::string& path) {
        TExifData e;
        e.CameraModel = "Model X for " + path;
        e.Found = true;
        return e;
    };
    TPicSheet& opened = Table.OpenPicture("/p/cam.jpg");
    EXPECT_EQ(opened.Exif.CameraModel, "Model X for /p/cam.jpg");
    TExifData web;
    web.Copyright = "Someone";
    // Pictures handed over as images have no file for the hook to read, so their data comes in as
    // an argument.
    EXPECT_EQ(Table.OpenImages("https://example.org/w.jpg", Images(1), false, web).Exif.Copyright, "Someone");
    EXPECT_FALSE(Table.CreatePicture("New", 4, 4, 1, false)->Exif.Found);
}

TEST_F(Documents, ColourCountFollowsChangesAndTheCurrentLayer) {
    TPicSheet& d = *Table.CreatePicture("A", 6, 5, 1, false);
    EXPECT_EQ(d.CurrentLayerColourCount(), 1);
    d.Pic.CurrentLayer().Bitmap.Colour.SetColor(2, 2, 0x123456);
    // The pixel was written directly, so the change has to be reported before the count is asked
    // for again.
    d.Changed();
    EXPECT_EQ(d.CurrentLayerColourCount(), 2);
    CreateTransparentLayer(d);  // a fresh white layer becomes current
    EXPECT_EQ(d.CurrentLayerColourCount(), 1);
    SetCurrentLayer(d, 0);
    // Going back to layer 0 has to give its own count again, with no pixel changed in between.
    EXPECT_EQ(d.CurrentLayerColourCount(), 2);
}

#include "core/picture/NewPicture.h"
#include "core/picture/SizeCommands.h"

TEST(NewPicture, MemoryEstimateAndSizeTexts) {
    // 400 * 300 * 3 bytes are 360000, and divided by 1024 that is 351.56, shown without the
    // fraction. With transparency it is 4 bytes per pixel: 480000 / 1024 = 468.75.
    EXPECT_EQ(NewPictureMemoryText(400, 300, 1, false), "351 Kb");
    EXPECT_EQ(NewPictureMemoryText(400, 300, 1, true), "468 Kb");
    // 1200 * 1800 * 3 = 6480000 bytes, divided by 1024 twice gives 6.18.
    EXPECT_EQ(NewPictureMemoryText(10, 15, 120, false), "6.18 Mb");
    EXPECT_EQ(NewPictureMemoryText(0, 300, 1, false), "0 Kb");
    EXPECT_EQ(SizeTextValue("400"), 400);
    EXPECT_EQ(SizeTextValue("12,5"), 0);
    // Eleven digits give 0 while ten are still accepted. The largest ten digit value needs more
    // than 32 bits, so the result has to be a 64 bit number.
    EXPECT_EQ(SizeTextValue("12345678901"), 0);
    EXPECT_EQ(SizeTextValue("9999999999"), 9999999999LL);
    EXPECT_EQ(SizeTextValue(""), 0);
}
