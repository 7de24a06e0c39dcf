// The Animation and History tabs of the layers bar, driven through the main window.
#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/ChannelPanel.h"
#include "app/controls/LabelValue.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/panels/AnimationPanel.h"
#include "app/panels/HistoryPanel.h"
#include "app/panels/LayersPanel.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// Frame colours (TColor, 0x00BBGGRR) and how the view shows them (0xRRGGBB).
constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
// Swaps red and blue: kRed, 0x0000FF, becomes 0xFF0000.
quint32 Shown(TColor c) { return quint32(GetRValue(c)) << 16 | quint32(GetGValue(c)) << 8 | GetBValue(c); }

// Opens an animated GIF made in memory: one 8 x 6 frame per colour.
TPicSheet& OpenAnimation(TMainForm& form, std::initializer_list<TColor> colours, int delayMs) {
    std::vector<TOpenedImage> images;
    // Each frame is opaque and has one colour throughout, so a single pixel tells which frame is
    // shown.
    for (TColor c : colours) images.push_back({TLayerBitmap(8, 6, c, 255), delayMs});
    TPicSheet& doc = form.Documents().OpenImages("anim.gif", std::move(images), true);
    // The documents are opened behind the window's back, so the panels are brought up to date by
    // hand.
    form.RefreshMainWindow();
    return doc;
}

TPicSheet& CreatePicture(TMainForm& form, const char* name) {
    TPicSheet* doc = form.Documents().CreatePicture(name, 8, 6, 1, false);
    form.RefreshMainWindow();
    return *doc;
}

// The texts below the root, from top to bottom, which is newest entry first. An empty tree gives
// an empty list, as does a root without children.
QStringList Children(QTreeWidget* tree) {
    QStringList out;
    if (tree->topLevelItemCount() == 0) return out;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) out << root->child(i)->text(0);
    return out;
}

QList<bool> Visibility(const TPicSheet& doc) {
    QList<bool> out;
    for (int i = 0; i < doc.Pic.Layers.Count(); ++i) out << doc.Pic.Layers[i].Visible;
    return out;
}

// The colour the document's view shows in the middle of the picture.
quint32 ViewColour(TMainForm& form, const TPicSheet& doc) {
    // The view draws its viewport into an image, so PictureRect() and the image share coordinates.
    // The mask drops the alpha byte to make the result comparable with Shown().
    TImageView* view = form.TabOf(doc.Slot)->Pic();
    QImage img;
    view->RenderTo(img, view->viewport()->rect());
    const QPoint centre = view->PictureRect().center();
    return img.pixel(centre) & 0xFFFFFFu;
}

// A null point stands for the widget's centre, so (0, 0) itself cannot be clicked through this
// helper.
void Click(QWidget* w, QPoint at = {}) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

} // namespace

// The tests open documents, press the panel's buttons and tree nodes, and then check the document,
// the panels and the drawn view together. Each builds its own TFixture, so no window or document
// is carried over from one to the next. Frame changes must leave history and the modified flag
// alone; tree picks move the history position but add no entries. Some picks take effect in the
// event loop, so those tests wait before they compare.
class AnimationHistoryTest : public QObject {
    Q_OBJECT

    struct TFixture {
        // Declared before Form and therefore destroyed after it, so prompts raised while the
        // window closes still find it.
        TPromptScript Prompts;
        TMainForm Form;
        TAnimationPanel* Panel;
        QTreeWidget* Tree;
        TFixture() {
            Form.resize(1000, 700);
            // The window is really shown and has a fixed size, because the tests send mouse clicks
            // to positions inside it.
            Form.show();
            // Both pointers are found by object name and belong to the form; they are valid as
            // long as the fixture.
            Panel = Form.findChild<TAnimationPanel*>(QStringLiteral("AnimationPanel"));
            Tree = Form.findChild<QTreeWidget*>(QStringLiteral("Htree"));
        }
        QAction* Command(const char* path) { return Form.Command(QString::fromUtf8(path)); }
        void Activate(int slot) { Form.Documents().TabsChange(slot); }
    };

private slots:
    void init() { test::ClearConfig(); }

    void framesFollowTheDocument() {
        TFixture f;
        TAnimationPanel& p = *f.Panel;
        QVERIFY(f.Form.LayersTabs()->widget(1)->isAncestorOf(&p));
        QCOMPARE(p.AniValue()->Caption(), QStringLiteral("Frames delay:"));
        QCOMPARE(p.AniValue()->Min(), 1);
        QCOMPARE(p.AniValue()->Max(), 1000);
        QVERIFY(!p.AniTimer()->isActive());
        QCOMPARE(p.AniTimer()->interval(), 10);
        // isHidden() reads the widget's own flag. isVisible() would also be false whenever the tab
        // around it is not the current one.
        QVERIFY(p.FramesBox()->isHidden());
        QVERIFY(!f.Form.LayersTabs()->isTabEnabled(1));
        // Frame widgets exist before any document is open. They are 100 wide and 10 apart, so
        // frame 128 sits at x = 10 + 110 * 128 = 14090.
        for (int i : {0, 1, 128}) {
            QCOMPARE(p.Frame(i)->geometry(), QRect(10 + 110 * i, 10, 100, 75));
            QCOMPARE(p.Frame(i)->property("Tag").toInt(), i);
            QCOMPARE(p.Frame(i)->cursor().shape(), Qt::PointingHandCursor);
        }

        TPicSheet& doc = OpenAnimation(f.Form, {kRed, kGreen, kBlue}, 70);
        QVERIFY(!p.FramesBox()->isHidden());
        QVERIFY(f.Form.LayersTabs()->isTabEnabled(1));
        QCOMPARE(p.AniValue()->Value(), 70);
        QCOMPARE(p.AniTimer()->interval(), 70);  // plays at the delay shown
        const TColor colours[] = {kRed, kGreen, kBlue};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!p.Frame(i)->isHidden());
            const QImage thumb = p.Frame(i)->pixmap().toImage();
            QCOMPARE(thumb.size(), QSize(100, 75));
            QCOMPARE(thumb.pixel(50, 37) & 0xFFFFFFu, Shown(colours[i]));
            // The middle shows the frame's colour, but points on the left, right and bottom edges
            // read as 0: the picture does not reach the thumbnail's border.
            for (QPoint edge : {QPoint(0, 0), QPoint(99, 40), QPoint(50, 74)})
                QCOMPARE(thumb.pixel(edge) & 0xFFFFFFu, 0u);
        }
        for (int i = 3; i < TAnimationPanel::kFrameCount; ++i) QVERIFY(p.Frame(i)->isHidden());

        // A plain picture beside it: no frames, no tab; back to the animation: both again.
        TPicSheet& plain = CreatePicture(f.Form, "plain");
        QVERIFY(p.FramesBox()->isHidden());
        QVERIFY(!f.Form.LayersTabs()->isTabEnabled(1));
        // Going back needs no new opening: the panel takes its frames from whichever document is
        // active.
        f.Activate(doc.Slot);
        QVERIFY(!p.FramesBox()->isHidden());
        QVERIFY(f.Form.LayersTabs()->isTabEnabled(1));
        Q_UNUSED(plain);
    }

    void showingAFrameShowsOnlyThatLayer() {
        TFixture f;
        TPicSheet& doc = OpenAnimation(f.Form, {kRed, kGreen, kBlue}, 50);
        const int entries = doc.History.Count();
        const std::uint64_t version = doc.Version();
        const TColor colours[] = {kRed, kGreen, kBlue};
        // The order goes back as well as forward, so a click must select its own frame and not
        // merely the next one.
        for (int k : {1, 0, 2}) {
            Click(f.Panel->Frame(k));
            QList<bool> expected{false, false, false};
            expected[k] = true;
            QCOMPARE(Visibility(doc), expected);
            QCOMPARE(doc.Pic.Layers.CurrentIndex(), k);
            for (int i = 0; i < 3; ++i) {  // the layers panel follows: eyes and current row
                QCOMPARE(f.Form.LayersPanel()->Row(i)->ChannelVisible(), i == k);
                QCOMPARE(f.Form.LayersPanel()->Row(i)->ChannelDrawable(), i == k);
            }
            QCOMPARE(ViewColour(f.Form, doc), Shown(colours[k]));  // the view was repainted
        }
        // The version counts the change of visibility so that the views repaint, while the history
        // and the modified flag stay as they were.
        QVERIFY(doc.Version() > version);
        QCOMPARE(doc.History.Count(), entries);  // no history
        QVERIFY(!doc.Modified);                  // looking at frames changes nothing to save
    }

    void eachTickShowsTheNextFrame_data() {
        QTest::addColumn<int>("layers");
        QTest::addColumn<QList<int>>("frames");
        // With one layer the next frame is the same one again. With three, starting at 0, the
        // ticks give 1, 2, then wrap to 0 and go on to 1.
        QTest::newRow("one layer") << 1 << QList<int>{0, 0, 0};
        QTest::newRow("three layers wrap") << 3 << QList<int>{1, 2, 0, 1};
    }
    void eachTickShowsTheNextFrame() {
        QFETCH(int, layers);
        QFETCH(QList<int>, frames);
        TFixture f;
        TPicSheet& doc = CreatePicture(f.Form, "frames");
        // A new picture already has one layer, so the loop adds layers - 1.
        for (int i = 1; i < layers; ++i) doc.Pic.Layers.Add();
        // Sets a known start after the layers were added, so that the first tick leads to frame 1.
        doc.Pic.Layers.SetCurrentIndex(0);
        f.Command("Image|Animation|Create Animation")->trigger();
        for (int k : frames) {
            // Called directly instead of through the timer, so the test does not depend on timing.
            f.Panel->NextFrame();
            QCOMPARE(doc.Pic.Layers.CurrentIndex(), k);
            for (int i = 0; i < layers; ++i) QCOMPARE(doc.Pic.Layers[i].Visible, i == k);
        }
    }

    void playingRunsOnTheTimerAndStops() {
        TFixture f;
        TPicSheet& doc = OpenAnimation(f.Form, {kRed, kGreen}, 1);
        const int before = doc.Pic.Layers.CurrentIndex();
        Click(f.Panel->PlayButton());
        QVERIFY(f.Panel->Playing());
        // Runs the event loop until the timer has moved the current layer, or fails at the macro's
        // time limit.
        QTRY_VERIFY(doc.Pic.Layers.CurrentIndex() != before);
        // Changing the delay while playing changes the interval at once, without history.
        const int entries = doc.History.Count();
        f.Panel->AniValue()->SetValue(250);
        QVERIFY(f.Panel->Playing());
        QCOMPARE(f.Panel->AniTimer()->interval(), 250);
        // Moving the slider writes the delay into the document as well as into the timer.
        QCOMPARE(doc.FrameDelay, 250);
        QCOMPARE(doc.History.Count(), entries);
        for (QPushButton* stop : {f.Panel->StopButton(), f.Panel->PauseButton()}) {
            // On the first pass the animation is still playing, so this also checks that pressing
            // play again does not stop it.
            Click(f.Panel->PlayButton());
            QVERIFY(f.Panel->Playing());
            Click(stop);
            QVERIFY(!f.Panel->Playing());
        }
        QVERIFY(!f.Panel->PauseButton()->text().isEmpty());
        QVERIFY(!f.Panel->StopButton()->text().isEmpty());
        QVERIFY(!f.Panel->PlayButton()->text().isEmpty());
    }

    void refreshesWhilePlayingDoNotHoldTheFrame() {
        // The main window refreshes after nearly every command; a stream of refreshes
        // faster than the delay must not keep restarting the frame timer.
        TFixture f;
        TPicSheet& doc = OpenAnimation(f.Form, {kRed, kGreen}, 60);
        const int first = doc.Pic.Layers.CurrentIndex();
        f.Panel->Play();
        QElapsedTimer clock;
        clock.start();
        bool advanced = false;
        // Refreshes come about every 15 ms against a delay of 60 ms. If each one restarted the
        // timer, no tick would ever fire and the loop would run into its 1000 ms limit.
        while (!advanced && clock.elapsed() < 1000) {
            f.Form.RefreshMainWindow();
            QTest::qWait(15);
            advanced = doc.Pic.Layers.CurrentIndex() != first;
        }
        QVERIFY(advanced);
        f.Panel->Stop();
    }

    void playingStopsWhenTheDocumentGoes() {
        TFixture f;
        // Closing the document that plays: the timer stops and no tick reaches it.
        OpenAnimation(f.Form, {kRed, kGreen, kBlue}, 1);
        f.Panel->Play();
        // Long enough for 1 ms ticks to arrive before the document is closed.
        QTest::qWait(20);
        f.Form.CloseCommand();
        QVERIFY(!f.Panel->Playing());
        QVERIFY(f.Panel->Document() == nullptr);
        // Gives a late tick the chance to run against the closed document.
        QTest::qWait(30);

        // Changing to a plain picture stops; to another animation goes on with that one.
        TPicSheet& a = OpenAnimation(f.Form, {kRed, kGreen}, 1);
        TPicSheet& plain = CreatePicture(f.Form, "plain");
        TPicSheet& b = OpenAnimation(f.Form, {kBlue, kGreen}, 1);
        f.Panel->Play();
        f.Activate(a.Slot);
        // The timer goes on, and the panel now points at the newly active animation.
        QVERIFY(f.Panel->Playing());
        QVERIFY(f.Panel->Document() == &a);
        f.Activate(plain.Slot);
        QVERIFY(!f.Panel->Playing());
        Q_UNUSED(b);
    }

    void aDocumentWithoutDelayShowsTheDefault() {
        TFixture f;
        TPicSheet& doc = CreatePicture(f.Form, "still");
        f.Command("Image|Animation|Create Animation")->trigger();
        // The panel shows its default for a stored delay of 0 and does not write it back.
        QCOMPARE(f.Panel->AniValue()->Value(), TAnimationPanel::kDefaultDelay);
        QCOMPARE(f.Panel->AniTimer()->interval(), TAnimationPanel::kDefaultDelay);
        QCOMPARE(doc.FrameDelay, 0);  // the document keeps its own until the slider is moved
    }

    void createAndDeleteAnimation() {
        TFixture f;
        QVERIFY(!f.Command("Image|Animation|Create Animation")->isEnabled());
        TPicSheet& doc = CreatePicture(f.Form, "pic");
        const int entries = doc.History.Count();
        QVERIFY(!doc.Animated);
        QVERIFY(f.Panel->FramesBox()->isHidden());
        f.Command("Image|Animation|Create Animation")->trigger();
        QVERIFY(doc.Animated);
        QVERIFY(!f.Panel->FramesBox()->isHidden());
        QVERIFY(!f.Panel->Frame(0)->isHidden());
        // One layer makes one frame, so the second thumbnail stays hidden.
        QVERIFY(f.Panel->Frame(1)->isHidden());
        QVERIFY(f.Form.LayersTabs()->isTabEnabled(1));
        // Deleted while it plays, to check that the command also stops the timer.
        f.Panel->Play();
        f.Command("Image|Animation|Delete Animation")->trigger();
        QVERIFY(!doc.Animated);
        QVERIFY(!f.Panel->Playing());
        QVERIFY(f.Panel->FramesBox()->isHidden());
        QVERIFY(!f.Form.LayersTabs()->isTabEnabled(1));
        // Turning the animation on and off is neither recorded nor counted as a change to save.
        QCOMPARE(doc.History.Count(), entries);
        QVERIFY(!doc.Modified);
    }

    void treeFollowsTheHistory() {
        TFixture f;
        QVERIFY(f.Form.LayersTabs()->widget(2)->isAncestorOf(f.Tree));
        QCOMPARE(f.Tree->topLevelItemCount(), 0);
        TPicSheet& doc = CreatePicture(f.Form, "photo");
        QCOMPARE(f.Tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = f.Tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Actions"));
        QVERIFY(root->isExpanded());
        QVERIFY(!root->icon(0).isNull());
        // A new picture's history starts with one entry that carries the picture's name.
        QCOMPARE(Children(f.Tree), QStringList{QStringLiteral("photo")});
        QVERIFY(!root->child(0)->icon(0).isNull());
        QAction* undo = f.Command("Edit|Undo");
        QAction* redo = f.Command("Edit|Redo");
        QVERIFY(!undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo"));
        QVERIFY(!redo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo"));

        for (const char* name : {"Invert", "Blur", "Sepia"}) {
            // Recorded before the pixels change: an entry holds the state from before its action.
            doc.RecordAction(name, false);
            // The XOR flips the low byte, which is red, of one pixel, so every step really alters
            // the picture.
            doc.Pic.Layers[0].Bitmap.Colour.SetColor(0, 0, doc.Pic.Layers[0].Bitmap.Colour.GetColor(0, 0) ^ 0xFF);
            doc.Changed();
        }
        // The tree lists the newest entry first, the reverse of the history's own order.
        QCOMPARE(Children(f.Tree), (QStringList{"Sepia", "Blur", "Invert", "photo"}));
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo "));  // the position is past the newest entry

        // Undo, then the captions name the entries around the position.
        undo->trigger();
        QVERIFY(redo->isEnabled());
        // After one undo the captions are compared with the history's own text, so the menu and
        // the history cannot drift apart.
        QCOMPARE(undo->text(), QString::fromStdString(doc.History.UndoCaption()));
        QVERIFY(redo->text().startsWith(QStringLiteral("Redo ")));
        QCOMPARE(redo->text(), QString::fromStdString(doc.History.RedoCaption()));

        // "Clear History": the root alone, both disabled.
        f.Command("Edit|Clear History")->trigger();
        QCOMPARE(f.Tree->topLevelItemCount(), 1);
        QCOMPARE(f.Tree->topLevelItem(0)->childCount(), 0);
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo"));
        QCOMPARE(redo->text(), QStringLiteral("Redo"));

        // Closing the last document: the tree is empty and the captions are plain.
        doc.RecordAction("Invert", false);
        doc.RecordAction("Blur", false);
        QCOMPARE(undo->text(), QStringLiteral("Undo "));
        f.Form.CloseCommand();
        QCOMPARE(f.Tree->topLevelItemCount(), 0);
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo"));
        QCOMPARE(redo->text(), QStringLiteral("Redo"));
    }

    void pickingAnEntryRestoresIt() {
        TFixture f;
        TPicSheet& doc = CreatePicture(f.Form, "pic");
        TLayer& layer = doc.Pic.Layers[0];
        // Each fill records its entry first: entry k >= 1 holds colours[k - 1], entry 0 white.
        const TColor colours[] = {0xFFFFFF, kRed, kGreen, kBlue};
        // Entry 1 is recorded over white, entry 2 over red and entry 3 over green; the last fill
        // leaves the picture blue.
        for (int k = 1; k < 4; ++k) {
            doc.RecordAction("Fill " + std::to_string(k), false);
            layer.Bitmap.Colour.Fill(colours[k]);
            doc.Changed();
        }
        // Records the blue state too, so here the newest entry holds the same picture as the one
        // on screen.
        doc.RecordAction("Last", false);
        f.Form.RefreshMainWindow();
        QCOMPARE(Children(f.Tree), (QStringList{"Last", "Fill 3", "Fill 2", "Fill 1", "pic"}));

        auto clickChild = [&](int childIndex) {
            QTreeWidgetItem* item = f.Tree->topLevelItem(0)->child(childIndex);
            // Scrolled into view first, because the click goes to a position inside the viewport.
            f.Tree->scrollToItem(item);
            Click(f.Tree->viewport(), f.Tree->visualItemRect(item).center());
        };
        // Child c is entry (nodes - c - 2): child 3 of 6 nodes is entry 1 ("Fill 1").
        struct TCase {
            int Child;
            int Entry;
            TColor Colour;
        };
        // For example, child 0 is entry 6 - 0 - 2 = 4, "Last", which holds blue; child 4 is entry
        // 0, the white start.
        for (TCase c : {TCase{3, 1, 0xFFFFFF}, TCase{1, 3, kGreen}, TCase{4, 0, 0xFFFFFF}, TCase{0, 4, kBlue}}) {
            clickChild(c.Child);
            // The jump happens later in the event loop, so the position is polled instead of being
            // read at once.
            QTRY_COMPARE(doc.History.Position(), c.Entry);
            QCOMPARE(doc.Pic.Layers[0].Bitmap.Colour.GetColor(3, 3), c.Colour);
            QCOMPARE(ViewColour(f.Form, doc), Shown(c.Colour));
            // The tree was rebuilt with the same entries and nothing jumped again.
            QCOMPARE(Children(f.Tree).size(), 5);
            // Lets a second jump, set off by rebuilding the tree, run before the position is
            // compared again.
            QTest::qWait(5);
            QCOMPARE(doc.History.Position(), c.Entry);
        }

        // The root does nothing.
        clickChild(3);
        // Position 1 is neither end of the history, so a root click that jumped to the oldest or
        // the newest entry would show.
        QTRY_COMPARE(doc.History.Position(), 1);
        Click(f.Tree->viewport(), f.Tree->visualItemRect(f.Tree->topLevelItem(0)).center());
        QTest::qWait(5);
        QCOMPARE(doc.History.Position(), 1);
        QCOMPARE(doc.Pic.Layers[0].Bitmap.Colour.GetColor(3, 3), TColor(0xFFFFFF));
    }

    void pickingTheNewestEntryBringsTheNewestResultBack() {
        TFixture f;
        // Makes the history tab current, so the tree is on screen for the clicks.
        f.Form.LayersTabs()->setCurrentIndex(2);
        TPicSheet& doc = CreatePicture(f.Form, "pic");
        // Each fill records first: the entries hold white, white, red, green; the picture,
        // held by no entry, is blue.
        for (TColor c : {kRed, kGreen, kBlue}) {
            doc.RecordAction("Fill", false);
            doc.Pic.Layers[0].Bitmap.Colour.Fill(c);
            doc.Changed();
        }
        f.Form.RefreshMainWindow();
        auto clickChild = [&](int childIndex) {
            QTreeWidgetItem* item = f.Tree->topLevelItem(0)->child(childIndex);
            f.Tree->scrollToItem(item);
            Click(f.Tree->viewport(), f.Tree->visualItemRect(item).center());
        };
        struct TCase {
            int Child;
            // Child 0 is entry 3, which holds green. Picked from an older entry it brings back the
            // blue result held by no entry; picked again from there it shows its own green, and
            // once more blue. Child 1 is entry 2 and gives red, after which child 0 gives blue
            // again.
            TColor Shows;
        } picks[] = {{3, 0xFFFFFF}, {0, kBlue}, {0, kGreen}, {0, kBlue}, {1, kRed}, {0, kBlue}};
        for (const TCase& c : picks) {
            const std::uint64_t before = doc.Version();
            clickChild(c.Child);
            // The same child gives two results in turn, so the test waits for a new version rather
            // than for a certain position.
            QTRY_VERIFY(doc.Version() != before);
            QCOMPARE(doc.Pic.Layers[0].Bitmap.Colour.GetColor(3, 3), c.Shows);
            QCOMPARE(ViewColour(f.Form, doc), Shown(c.Shows));
        }
        QCOMPARE(Children(f.Tree).size(), 4);  // picks record nothing
        // Undo from the newest result takes back the newest fill.
        f.Command("Edit|Undo")->trigger();
        // Green is what the newest entry recorded just before the blue fill.
        QCOMPARE(doc.Pic.Layers[0].Bitmap.Colour.GetColor(3, 3), kGreen);
    }

    void refreshesThatLeaveTheHistoryKeepTheTree() {
        // A playing animation refreshes the main window on every frame; the tree must stay
        // usable meanwhile.
        TFixture f;
        f.Form.LayersTabs()->setCurrentIndex(2);
        TPicSheet& doc = OpenAnimation(f.Form, {kRed, kGreen}, 50);
        for (int i = 0; i < 60; ++i) doc.RecordAction("Step " + std::to_string(i), false);
        QCOMPARE(Children(f.Tree).size(), doc.History.Count());
        // The root and 61 entries make 62 nodes, so child 55 is entry 62 - 55 - 2 = 5. Entry 0 is
        // the opened file, which puts "Step 4" at entry 5.
        QTreeWidgetItem* old = f.Tree->topLevelItem(0)->child(55);
        QCOMPARE(old->text(0), QStringLiteral("Step 4"));  // entry 5 of 61
        f.Tree->scrollToItem(old);
        // A click whose press and release fall on either side of a frame still picks.
        const QPoint at = f.Tree->visualItemRect(old).center();
        QTest::mousePress(f.Tree->viewport(), Qt::LeftButton, {}, at);
        // Refreshes the window between press and release. If this rebuilt the tree, the pressed
        // item would be gone and the release would not count as a click on it.
        f.Panel->NextFrame();
        QTest::mouseRelease(f.Tree->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(doc.History.Position(), 5);
        // A new entry still shows at once, first.
        doc.RecordAction("Newest", false);
        QCOMPARE(Children(f.Tree).first(), QStringLiteral("Newest"));
        // Recording at position 5 keeps entries 0 to 4 and drops 5 to 60; with the new one that
        // makes 6.
        QCOMPARE(Children(f.Tree).size(), 6);  // it replaced entry 5
    }

    void aPickIsDroppedWhenTheDocumentChangesFirst() {
        TFixture f;
        auto* panel = f.Form.findChild<THistoryPanel*>(QStringLiteral("HistoryPanel"));
        TPicSheet& a = CreatePicture(f.Form, "a");
        a.RecordAction("Invert", false);
        TPicSheet& b = CreatePicture(f.Form, "b");
        b.RecordAction("Blur", false);
        const int positionA = a.History.Position(), positionB = b.History.Position();
        // The pick waits for the event loop; another document is shown before it runs.
        f.Activate(a.Slot);
        // Child 1 is the older of the two entries. Jumping to it would move the position, so a
        // pick that was not dropped would be noticed.
        panel->PickNode(f.Tree->topLevelItem(0)->child(1));
        f.Activate(b.Slot);
        QTest::qWait(5);
        QCOMPARE(a.History.Position(), positionA);
        QCOMPARE(b.History.Position(), positionB);
        // The document picked in is closed first: nothing jumps, the tree shows the other.
        f.Activate(a.Slot);
        panel->PickNode(f.Tree->topLevelItem(0)->child(1));
        // Closes the active document, which is a. From here on only b is read, because the
        // reference to a no longer refers to an open document.
        f.Form.CloseCommand();
        QTest::qWait(5);
        QCOMPARE(b.History.Position(), positionB);
        QCOMPARE(Children(f.Tree), (QStringList{"Blur", "b"}));
    }
};

QTEST_MAIN(AnimationHistoryTest)
#include "AnimationHistoryTest.moc"
