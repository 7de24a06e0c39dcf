/*
 * Runs sequences of picture commands, undo, redo and history jumps on a real document and on a
 * simple reference model side by side, and reports the first step where they disagree. RandomSteps
 * draws a sequence from a seed, and RunSteps replays it on a fresh TRunner that builds its
 * starting picture from a seed too, so a run can be repeated exactly. The runner compares full
 * snapshots after history steps and the entry count and position after the others. Shrink depends
 * on that repeatability: it replays shorter and shorter sequences, and FailureReport prints the
 * shortest one found.
 */
#include "HistoryModel.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>

#include "core/effects/BitmapFX.h"
#include "core/picture/ClipboardOps.h"
#include "core/picture/LayerCommands.h"
#include "core/picture/PicSheet.h"
#include "core/picture/SelectionCommands.h"
#include "core/picture/SizeCommands.h"
#include "core/pixels/Resample.h"

namespace lumivra::historymodel {

namespace {

// ------------------------------------------------------------------ snapshots

struct TLayerShot {
    std::string Name;
    int PosX = 0, PosY = 0, Width = 0, Height = 0;
    bool Visible = true;
    int BlendMode = 0, Opacity = 255;
    // Copies of the raw bytes, so that later painting in the document can't change a snapshot.
    std::vector<std::uint8_t> Colour, Alpha;
    // Compares the members one by one, so a new field takes part by itself. LayerDifference needs
    // a line for it too, or the report names the layer without saying what differs.
    bool operator==(const TLayerShot&) const = default;
};

// Everything of the picture that the history promises to bring back.
struct TShot {
    std::vector<TLayerShot> Layers;
    int Current = 0;
    bool HasSelection = false;
    int MaskWidth = 0, MaskHeight = 0;
    std::vector<std::uint8_t> Mask;
};

// Copies the state out of the picture. The mask is taken even without a selection, so leftover
// mask bytes count as a difference as well.
TShot Take(const TPicture& pic) {
    TShot s;
    for (int i = 0; i < pic.LayerCount(); ++i) {
        const TLayer& l = pic.Layers[i];
        TLayerShot ls;
        ls.Name = l.Name;
        ls.PosX = l.PosX;
        ls.PosY = l.PosY;
        ls.Width = l.Width();
        ls.Height = l.Height();
        ls.Visible = l.Visible;
        ls.BlendMode = l.BlendMode;
        ls.Opacity = l.Opacity;
        ls.Colour.assign(l.Bitmap.Colour.Data(), l.Bitmap.Colour.Data() + l.Bitmap.Colour.SizeBytes());
        ls.Alpha.assign(l.Bitmap.Alpha.Data(), l.Bitmap.Alpha.Data() + l.Bitmap.Alpha.SizeBytes());
        s.Layers.push_back(std::move(ls));
    }
    s.Current = pic.Layers.CurrentIndex();
    const TByteMap& m = pic.Selection().Mask();
    s.HasSelection = pic.HasSelection();
    s.MaskWidth = m.Width();
    s.MaskHeight = m.Height();
    s.Mask.assign(m.Data(), m.Data() + m.SizeBytes());
    return s;
}

std::string LayerDifference(const TLayerShot& want, const TLayerShot& got) {
    std::ostringstream o;
    if (want.Name != got.Name) o << " name \"" << got.Name << "\" instead of \"" << want.Name << "\"";
    if (want.PosX != got.PosX || want.PosY != got.PosY) o << " offset differs";
    if (want.Width != got.Width || want.Height != got.Height)
        o << " size " << got.Width << " x " << got.Height << " instead of " << want.Width << " x " << want.Height;
    if (want.Visible != got.Visible) o << " visible flag differs";
    if (want.BlendMode != got.BlendMode) o << " blend mode " << got.BlendMode << " instead of " << want.BlendMode;
    if (want.Opacity != got.Opacity) o << " opacity " << got.Opacity << " instead of " << want.Opacity;
    if (want.Colour != got.Colour) o << " colour bytes differ";
    if (want.Alpha != got.Alpha) o << " alpha bytes differ";
    return o.str();
}

// Empty when equal; otherwise what differs. Only the layers when layersOnly.
std::string Difference(const TShot& want, const TShot& got, bool layersOnly = false) {
    std::ostringstream o;
    // With different layer counts the indices no longer match up, so the layers are not compared
    // one by one.
    if (want.Layers.size() != got.Layers.size()) {
        o << got.Layers.size() << " layers instead of " << want.Layers.size() << ";";
    } else {
        for (std::size_t i = 0; i < want.Layers.size(); ++i)
            if (!(want.Layers[i] == got.Layers[i])) o << " layer " << i << ":" << LayerDifference(want.Layers[i], got.Layers[i]) << ";";
    }
    // After a jump the selection may rightly differ from the entry's, so that caller stops here.
    if (layersOnly) return o.str();
    if (want.Current != got.Current) o << " current layer " << got.Current << " instead of " << want.Current << ";";
    if (want.HasSelection != got.HasSelection)
        o << (got.HasSelection ? " a selection where none should be;" : " no selection where one should be;");
    // Bytes are compared only for masks of equal size; otherwise the sizes alone are reported.
    if (want.MaskWidth != got.MaskWidth || want.MaskHeight != got.MaskHeight)
        o << " selection mask " << got.MaskWidth << " x " << got.MaskHeight << " instead of " << want.MaskWidth << " x "
          << want.MaskHeight << ";";
    else if (want.Mask != got.Mask)
        o << " selection mask bytes differ;";
    return o.str();
}

// ------------------------------------------------------------------ the reference model

// What the history promises. Entry i (0 = the picture as opened) holds the state it was
// recorded with; for entries of commands, Before is the state Undo returns to (the same as
// Recorded except for strokes, which record after painting).
struct TModelEntry {
    // Marks entries of selection commands. Jump skips them when it looks for the layers to expect.
    bool IsSelection = false;
    bool Stroke = false;
    TShot Recorded;
    TShot Before;
};

// Keeps a whole snapshot per entry, where correctness matters more than memory. Position is
// compared with the real history, while Cursor is the model's own note of which state the picture
// shows. The two differ after a jump to a stroke entry.
struct TModel {
    std::vector<TModelEntry> Entries;
    int Position = 0;  // as THistory::Position
    int Cursor = 0;    // the picture shows Before of entry Cursor (Count(): the live picture)
    // True from an Undo or a jump until a new recording or a Redo to the newest state. While it is
    // false, the picture is at the live end and Redo is disabled.
    bool Stepped = false;
    bool Dirty = false;  // changed since the last recording or restoring
    std::optional<TShot> Tip;  // the live picture an Undo or a jump left: Redo brings it back

    int Count() const { return int(Entries.size()); }

    // recorded: the state the entry holds (after the change for a stroke, else before).
    void Record(bool isSelection, bool stroke, const TShot& before, const TShot& recorded) {
        if (Position == 0) Position = 1;  // entry 0, the picture as opened, is kept
        // Recording after an Undo drops the entries beyond Position. With 5 entries and Position
        // 3, entries 0 to 2 stay and the new one becomes entry 3. The minimum keeps resize from
        // adding blank entries.
        Entries.resize(std::size_t(std::min(Count(), Position)));
        Entries.push_back({isSelection, stroke, recorded, before});
        Position = Cursor = Count();
        Stepped = false;
        Dirty = false;
        // The old live picture belonged to the dropped future, so Redo must not reach it any more.
        Tip.reset();
    }

    // Whether Redo can reach the newest result from the newest entry: the live picture an
    // Undo or a jump left, or the newest stroke entry's own state.
    bool RedoToTip() const { return Tip || (!Entries.empty() && Entries.back().Stroke); }
    // Valid only if RedoToTip() holds. Without a Tip, the newest entry shows the result only when
    // it is a stroke; other commands record the state before their change.
    const TShot& NewestResult() const { return Tip ? *Tip : Entries.back().Recorded; }
};

// ------------------------------------------------------------------ the steps

constexpr const char* kEffects[] = {"POSTERIZE", "GAUSSIANBLUR", "MOSAIC", "SOLORIZE", "THRESHOLD", "LIGHTNESS"};

// The names have to follow the order of TStepKind. The assertion checks their number, not their
// order.
const char* KindName(TStepKind k) {
    static const char* names[] = {
        "Effect", "Fill", "Stroke", "NewWhiteLayer", "NewTransparentLayer", "LayerFromSelection", "DeleteLayer",
        "MoveLayerUp", "MoveLayerDown", "Flatten", "LayerProperties", "LayerVisible", "PickLayer", "SelectAll",
        "SelectNone", "InvertSelection", "SelectRect", "ColorRange", "CropSelection", "Copy", "Cut", "Delete", "Paste",
        "PasteInNewLayer", "PasteStretched", "PasteAsNewPicture", "Resize", "CanvasSize", "Rotate", "Undo", "Redo", "Jump"};
    static_assert(sizeof(names) / sizeof(names[0]) == std::size_t(TStepKind::Count));
    return names[std::size_t(k)];
}

// Relative weights of the kinds in a random sequence: about a third undo, redo and jumps.
constexpr int kWeights[] = {6, 4, 5, 2, 2, 1, 2, 1, 1, 1, 2, 1, 2, 2, 2, 2, 3, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 14, 10, 4};
// The weights add up to 81, of which undo, redo and jump have 14 + 10 + 4 = 28.
static_assert(sizeof(kWeights) / sizeof(kWeights[0]) == std::size_t(TStepKind::Count));

TColor ColourOf(std::uint32_t v) { return TColor(v & 0xFFFFFF); }

// Applies a step to the document and to the model, then compares the two. An empty text means they
// agree.
class TRunner {
public:
    // Count only history steps that were enabled, so a caller can tell whether a sequence really
    // moved through the history.
    int Undone = 0, Redone = 0, Jumped = 0;

    TRunner(std::uint32_t seed, const TSabotage& sabotage) : FSabotage(sabotage) {
        FDoc.Pic = TPicture(9, 7);
        std::mt19937 r(seed);
        TLayerBitmap& b = FDoc.Pic.CurrentLayer().Bitmap;
        // Few distinct values, so the colour range and threshold steps select real areas.
        for (std::size_t i = 0; i < b.Colour.SizeBytes(); ++i) b.Colour.Data()[i] = std::uint8_t((r() % 4) * 85);
        FDoc.Pic.CurrentLayer().Name = "Background";
        FDoc.FileName = "/pictures/model.png";
        // Recorded after the pixels and the name are set, because entry 0 has to hold the picture
        // as opened. The model gets the matching entry next.
        FDoc.RecordAction("model.png", false);
        FModel.Entries.push_back({false, false, Take(FDoc.Pic), Take(FDoc.Pic)});
        FModel.Position = FModel.Cursor = 1;
    }

    // Runs one step; returns what went wrong, or an empty text.
    std::string Step(const TStep& s) {
        switch (s.Kind) {
        case TStepKind::Undo:
        case TStepKind::Redo:
            // One to three in a row, so that runs of undo and redo walk far through the history.
            for (std::uint32_t i = 0; i <= s.C % 3; ++i)
                if (std::string problem = s.Kind == TStepKind::Undo ? Undo() : Redo(); !problem.empty()) return problem;
            return {};
        case TStepKind::Jump: return Jump(s);
        case TStepKind::PickLayer:
            // Picking a layer records nothing and is no change of the picture.
            SetCurrentLayer(FDoc, int(s.A % std::uint32_t(FDoc.Pic.LayerCount())));
            return Consistent();
        case TStepKind::Copy:
            // Copying records no history entry, so the count and position must stay as they were.
            FClip = CopyToClipboard(FDoc);
            return Consistent();
        default: return Command(s);
        }
    }

private:
    std::string Command(const TStep& s) {
        // Taken before the command runs, since this is the state Undo has to return to.
        const TShot before = Take(FDoc.Pic);
        const int layers = FDoc.Pic.LayerCount();
        const int w = FDoc.Pic.CurrentLayer().Width(), h = FDoc.Pic.CurrentLayer().Height();
        bool selection = false, stroke = false;
        // Remembered so that a command that changed nothing can be told from one that did.
        const std::uint64_t version = FDoc.Version(), selectionVersion = FDoc.SelectionVersion();
        switch (s.Kind) {
        case TStepKind::Effect: {
            const char* name = kEffects[s.A % std::size(kEffects)];
            // Recorded before the pass, so that the entry holds the picture without the effect.
            FDoc.RecordAction(name, false);
            TProcessingPass pass(FDoc);
            if (!pass.Empty()) ApplyNamedEffect(name, pass.Work(), double(1 + s.B % 5), double(1 + s.C % 3));
            pass.End();
            break;
        }
        case TStepKind::Fill: FillCommand(FDoc, ColourOf(s.A)); break;
        case TStepKind::Stroke: {
            stroke = true;
            // A stroke goes the other way round from the other commands: prepare, paint, report
            // the change, then record with AfterChange. The entry holds the painted picture, and
            // Undo needs the state from before the painting.
            FDoc.PrepareStroke();
            TLayer& l = FDoc.Pic.CurrentLayer();
            for (std::uint32_t i = 0; i < 1 + s.C % 4; ++i) {
                // The lower bound of 1 avoids a division by zero for an empty layer; the Contains
                // check then skips the pixel.
                const int x = int((s.A + i) % std::uint32_t(std::max(1, l.Width())));
                const int y = int((s.B + i * 3) % std::uint32_t(std::max(1, l.Height())));
                if (l.Bitmap.Colour.Contains(x, y)) l.Bitmap.Colour.SetColor(x, y, ColourOf(s.A * 2654435761u + i));
            }
            FDoc.Changed();
            FDoc.RecordAction("Brush", false, TRecordTiming::AfterChange);
            break;
        }
        case TStepKind::NewWhiteLayer: CreateWhiteLayer(FDoc); break;
        case TStepKind::NewTransparentLayer: CreateTransparentLayer(FDoc); break;
        case TStepKind::LayerFromSelection: CreateLayerFromSelection(FDoc); break;
        case TStepKind::DeleteLayer: DeleteLayer(FDoc); break;
        case TStepKind::MoveLayerUp: MoveLayerUp(FDoc); break;
        case TStepKind::MoveLayerDown: MoveLayerDown(FDoc); break;
        case TStepKind::Flatten: FlattenImage(FDoc); break;
        case TStepKind::LayerProperties:
            // Recorded here because the model adds a single entry per command, so the setter
            // itself is expected to record none.
            FDoc.RecordAction("Layer Properties", false);
            SetLayerProperties(FDoc, "Layer " + std::to_string(s.A % 100), int(s.B % 256), int(s.C % 38));
            break;
        case TStepKind::LayerVisible: {
            const int i = int(s.A % std::uint32_t(layers));
            FDoc.RecordAction("Layer Visible", false);
            SetLayerVisible(FDoc, i, !FDoc.Pic.Layers[i].Visible);
            break;
        }
        case TStepKind::SelectAll: selection = true; SelectAllCommand(FDoc); break;
        case TStepKind::SelectNone: selection = true; SelectNoneCommand(FDoc); break;
        case TStepKind::InvertSelection: selection = true; InvertSelectionCommand(FDoc); break;
        case TStepKind::SelectRect: {
            selection = true;
            FDoc.RecordAction("Rectangle Select", true);
            const int x = int(s.A % 9), y = int(s.B % 7);
            // The rectangle may reach past the picture: x = 8 with a width of 6 ends at 14 on the
            // starting width of 9. Clipping is tried out that way.
            FDoc.Pic.Selection().SelectRect({x, y, x + 1 + int(s.C % 6), y + 1 + int((s.C / 6) % 5)});
            FDoc.SelectionChanged();
            break;
        }
        case TStepKind::ColorRange: {
            selection = true;
            FDoc.RecordAction("Color Range", true);
            const TLayer& l = FDoc.Pic.CurrentLayer();
            // An empty layer has no pixel to pick, and its zero width or height must not be used
            // as a divisor, so black is taken instead.
            const TColor c = l.Bitmap.Empty() ? clBlack : l.Bitmap.Colour.GetColor(int(s.A % std::uint32_t(w)), int(s.B % std::uint32_t(h)));
            ApplySelectionResult(FDoc, ColorRangeSelection(FDoc.Pic, {c}, int(s.C % 64)));
            break;
        }
        case TStepKind::CropSelection: CropSelectionCommand(FDoc); break;
        case TStepKind::Cut: FClip = CutToClipboard(FDoc, ColourOf(s.A)); break;
        case TStepKind::Delete: DeleteSelection(FDoc, ColourOf(s.A)); break;
        // FClip may still be empty here. The model expects an entry even then, as it does for the
        // other commands that find nothing to do.
        case TStepKind::Paste: PasteCommand(FDoc, FClip); break;
        case TStepKind::PasteInNewLayer: PasteInNewLayerCommand(FDoc, FClip); break;
        case TStepKind::PasteStretched: PasteStretchedCommand(FDoc, FClip); break;
        case TStepKind::PasteAsNewPicture: PasteAsNewPictureCommand(FDoc, FClip); break;
        // Sizes stay small (up to 12 x 10), so the steps stay cheap.
        case TStepKind::Resize:
            ResizeCommand(FDoc, 1 + s.A % 12, 1 + s.B % 10, ResampleFilterAt(int(s.C % kResampleFilterCount)), s.C % 2 == 0);
            break;
        case TStepKind::CanvasSize:
            CanvasSizeCommand(FDoc, 1 + int(s.A % 12), 1 + int(s.B % 10), ColourOf(s.C), int(s.C % 5) - 2, int(s.C / 5 % 5) - 2);
            break;
        case TStepKind::Rotate: RotateLayerCommand(FDoc, s.A % 2 ? "Rotate right" : "Rotate left", s.A % 2 ? 1 : -1); break;
        default: return "not a command";
        }
        // The history keys on whether the picture or the selection was reported changed
        // since the recording; a stroke records after its change.
        FModel.Record(selection, stroke, before, stroke ? Take(FDoc.Pic) : before);
        // A stroke's entry already holds its result, so nothing is left unrecorded. For the others
        // the version numbers tell whether the live picture moved away from the recorded state.
        FModel.Dirty = !stroke && (FDoc.Version() != version || FDoc.SelectionVersion() != selectionVersion);
        return Consistent();
    }

    std::string Undo() {
        const TShot live = Take(FDoc.Pic);
        const bool could = FDoc.History.CanUndo();
        // Entry 0 is the opened picture and can't be undone, so there has to be at least one
        // command entry at or before Position. With the opened picture alone, Position is 1 and
        // Undo is disabled.
        if (could != (FModel.Position >= 2)) return could ? "Undo enabled where nothing is to undo" : "Undo disabled";
        FDoc.Undo();
        Sabotage();
        if (!could) return Expect(live, "an Undo that is disabled changed the picture");
        ++Undone;
        // The first Undo leaves the live end. The live picture is stored only if it changed since
        // the recording; otherwise an entry already holds it and Redo has nothing extra to
        // restore.
        if (!FModel.Stepped) {
            FModel.Cursor = FModel.Count();
            if (FModel.Dirty) FModel.Tip = live;
        }
        // With 4 entries Cursor starts at 4, so the first Undo shows Before of entry 3 and the
        // next one that of entry 2. It stops at 1, whose Before is the opened picture.
        const int target = std::max(1, FModel.Cursor - 1);
        FModel.Cursor = FModel.Position = target;
        FModel.Stepped = true;
        FModel.Dirty = false;
        return Expect(FModel.Entries[std::size_t(target)].Before, "after Undo");
    }

    std::string Redo() {
        const TShot live = Take(FDoc.Pic);
        const bool could = FDoc.History.CanRedo();
        // Redo needs an earlier step back and a state further on. With 4 entries, Cursor 2 can
        // move on to entry 3, but from 3 the last step exists only if a live picture was kept or
        // the newest entry is a stroke.
        const bool want =
            FModel.Stepped && FModel.Cursor < FModel.Count() && (FModel.Cursor + 1 < FModel.Count() || FModel.RedoToTip());
        if (want && !could) return "Redo disabled where a state is to bring back";
        if (!want && could) return "Redo enabled where nothing is to bring back";
        FDoc.Redo();
        Sabotage();
        if (!could) return Expect(live, "a Redo that is disabled changed the picture");
        ++Redone;
        const int target = FModel.Cursor + 1;
        FModel.Cursor = target;
        FModel.Dirty = false;
        // Past the last entry there is no Before to show, so the newest result is expected. Tip is
        // kept, so a following Undo and Redo can come back to it although Dirty is now false.
        if (target == FModel.Count()) {
            FModel.Position = target;
            FModel.Stepped = false;
            return Expect(FModel.NewestResult(), "after Redo to the newest state");
        }
        FModel.Position = target;
        return Expect(FModel.Entries[std::size_t(target)].Before, "after Redo");
    }

    // JumpTo(k) restores what the history tree shows for entry k: the layers of the newest
    // layers entry at or before k (the selection follows the newest selection entry, which
    // holds the selection from before its command, so only the layers are compared here).
    // What follows a jump is checked in full: Undo and Redo from there are exact. Leaving a
    // changed live picture keeps it, as Undo does; picking the newest entry from an older
    // state brings the newest result back, as Redo to the end does.
    std::string Jump(const TStep& s) {
        const int k = int(s.A % std::uint32_t(FModel.Count()));
        const bool wasStepped = FModel.Stepped;
        // Has to be taken before JumpTo replaces the live picture.
        if (!wasStepped && FModel.Dirty) FModel.Tip = Take(FDoc.Pic);
        FDoc.JumpTo(k);
        Sabotage();
        ++Jumped;
        if (wasStepped && k == FModel.Count() - 1 && FModel.RedoToTip()) {
            FModel.Cursor = FModel.Position = FModel.Count();
            FModel.Stepped = false;
            FModel.Dirty = false;
            return Expect(FModel.NewestResult(), "after JumpTo(" + std::to_string(k) + "), the newest result");
        }
        // Walks back over selection entries, which say nothing new about the layers. With a fill
        // at 1 and selections at 2 and 3, a jump to 3 is compared with entry 1. Entry 0 is no
        // selection, so the walk ends there at the latest.
        int layersAt = k;
        while (layersAt > 0 && FModel.Entries[std::size_t(layersAt)].IsSelection) --layersAt;
        const TShot got = Take(FDoc.Pic);
        const std::string diff = Difference(FModel.Entries[std::size_t(layersAt)].Recorded, got, true);
        if (!diff.empty()) return "after JumpTo(" + std::to_string(k) + "):" + diff + Resembles(got);
        FModel.Position = k;
        // A stroke entry shows the painted picture, which is the state after it, so Cursor goes
        // one further. After a jump to stroke 3 Cursor is 4, and Undo then lands on 3, the picture
        // without the stroke.
        FModel.Cursor = FModel.Entries[std::size_t(k)].Stroke ? k + 1 : k;
        FModel.Stepped = true;
        FModel.Dirty = false;
        return Consistent();
    }

    // Which recorded states the picture's layers equal instead: a hint for the report.
    std::string Resembles(const TShot& got) const {
        std::string out;
        for (int i = 0; i < FModel.Count(); ++i) {
            const TModelEntry& e = FModel.Entries[std::size_t(i)];
            // Compares layers only, so several states can match; they are all listed.
            if (Difference(e.Recorded, got, true).empty()) out += " recorded(" + std::to_string(i) + ")";
            if (Difference(e.Before, got, true).empty()) out += " before(" + std::to_string(i) + ")";
        }
        if (FModel.Tip && Difference(*FModel.Tip, got, true).empty()) out += " live";
        return out.empty() ? out : " (the layers equal the states" + out + ")";
    }

    // Full check after a history step: pixels, current layer and selection first, then the
    // history's count and position.
    std::string Expect(const TShot& want, const std::string& when) {
        const TShot got = Take(FDoc.Pic);
        const std::string diff = Difference(want, got);
        if (!diff.empty()) return when + ":" + diff + Resembles(got);
        return Consistent();
    }

    std::string Consistent() const {
        if (FDoc.History.Count() != FModel.Count())
            return "the history holds " + std::to_string(FDoc.History.Count()) + " entries instead of " +
                   std::to_string(FModel.Count());
        if (FDoc.History.Position() != FModel.Position)
            return "history position " + std::to_string(FDoc.History.Position()) + " instead of " +
                   std::to_string(FModel.Position);
        return {};
    }

    void Sabotage() {
        // Lets a caller damage the document right after a history step and before the comparison,
        // to see that the damage is noticed. The number passed starts at 0 and also counts steps
        // that were disabled.
        if (FSabotage) FSabotage(FDoc, FHistorySteps);
        ++FHistorySteps;
    }

    TPicSheet FDoc;
    TModel FModel;
    // Filled by Copy and Cut and used by the paste steps; it has no value until one of those two
    // has run.
    std::optional<TLayerBitmap> FClip;
    TSabotage FSabotage;
    int FHistorySteps = 0;
};

} // namespace

// Prints the raw operands, from which the same step can be built again.
std::string Describe(const TStep& step) {
    std::ostringstream o;
    o << KindName(step.Kind) << "(" << step.A << ", " << step.B << ", " << step.C << ")";
    return o.str();
}

std::vector<TStep> RandomSteps(std::uint32_t seed, int count) {
    // The changed seed gives the steps another number stream than the starting picture, which uses
    // the seed as it is.
    std::mt19937 r(seed ^ 0x9E3779B9u);
    int total = 0;
    for (int w : kWeights) total += w;
    std::vector<TStep> steps;
    steps.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // Weighted choice: the weights are subtracted until the rest fits. A pick of 11 goes 11 -
        // 6 = 5, 5 - 4 = 1, and 1 is below 5, so kind 2, Stroke, is chosen.
        int pick = int(r() % std::uint32_t(total)), kind = 0;
        while (pick >= kWeights[kind]) pick -= kWeights[kind++];
        TStep s;
        s.Kind = TStepKind(kind);
        // A step takes four numbers from the generator in a fixed order, so a longer sequence from
        // the same seed begins with the shorter one.
        s.A = r();
        s.B = r();
        s.C = r();
        steps.push_back(s);
    }
    return steps;
}

TRunResult RunSteps(const std::vector<TStep>& steps, std::uint32_t seed, const TSabotage& sabotage) {
    TRunner runner(seed, sabotage);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string problem;
        try {
            problem = runner.Step(steps[i]);
        } catch (const std::exception& e) {
            // An exception counts as a failure of the step that threw it, so such sequences can be
            // shrunk as well.
            problem = std::string("exception: ") + e.what();
        }
        if (!problem.empty()) return {int(i), Describe(steps[i]) + ": " + problem, runner.Undone, runner.Redone, runner.Jumped};
    }
    // An index of -1 stands for a run without failure.
    return {-1, {}, runner.Undone, runner.Redone, runner.Jumped};
}

std::vector<TStep> Shrink(const std::vector<TStep>& steps, std::uint32_t seed, const TSabotage& sabotage) {
    TRunResult first = RunSteps(steps, seed, sabotage);
    if (!first.Failed()) return steps;
    // Steps after the failing one can't have caused it, so they are cut off before the search
    // starts.
    std::vector<TStep> cur(steps.begin(), steps.begin() + first.FailedAt + 1);
    // ddmin: remove chunks of halving size while the rest still fails.
    std::size_t chunk = std::max<std::size_t>(1, cur.size() / 2);
    while (true) {
        bool removed = false;
        // After a removal start stays where it is, because the following steps have moved into the
        // gap. It advances only past chunks that are needed for the failure.
        for (std::size_t start = 0; start < cur.size() && cur.size() > 1;) {
            std::vector<TStep> trial;
            trial.insert(trial.end(), cur.begin(), cur.begin() + std::ptrdiff_t(start));
            trial.insert(trial.end(), cur.begin() + std::ptrdiff_t(std::min(cur.size(), start + chunk)), cur.end());
            const TRunResult r = RunSteps(trial, seed, sabotage);
            if (r.Failed()) {
                // The shorter sequence may fail earlier or with another message. Whatever fails is
                // accepted, and the steps behind the new failure are dropped too.
                cur.assign(trial.begin(), trial.begin() + r.FailedAt + 1);
                removed = true;
            } else {
                start += chunk;
            }
        }
        // Ends after a full pass with single steps that removed nothing: leaving out one more step
        // would make the failure disappear. A pass that did remove something is repeated with the
        // same chunk size.
        if (chunk == 1 && !removed) break;
        if (!removed) chunk = std::max<std::size_t>(1, chunk / 2);
    }
    return cur;
}

// Meant for a sequence that fails: the text says so without checking.
std::string FailureReport(const std::vector<TStep>& steps, std::uint32_t seed, const TSabotage& sabotage) {
    const std::vector<TStep> shortest = Shrink(steps, seed, sabotage);
    // Run once more because the message has to belong to the shortened sequence, whose failure can
    // differ from the first one.
    const TRunResult r = RunSteps(shortest, seed, sabotage);
    std::ostringstream o;
    o << "seed " << seed << " fails; the shortest sequence found (" << shortest.size() << " of " << steps.size()
      << " steps):\n";
    for (const TStep& s : shortest) o << "  " << Describe(s) << "\n";
    o << r.Message << "\n";
    return o.str();
}

} // namespace lumivra::historymodel
