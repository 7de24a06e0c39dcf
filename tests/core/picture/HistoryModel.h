#pragma once
// Model-based checking of a document's history: a seeded random sequence of steps (commands
// that record and change the picture, layer and selection commands, the clipboard, undo,
// redo and jumps in the history) runs on a TPicSheet while a small reference model keeps
// what the history promises: every state a command started from, and the live picture an
// undo took away. After every undo, redo and jump the picture must equal the state the model
// expects, byte for byte (layers with their names, offsets, flags, blend modes, opacity,
// pixels and alpha; the current layer; the selection mask and flag).
//
// A failing sequence is shrunk (ddmin) to a short one that still fails, which is printed.
// Used by HistoryModelTest.cpp; scripts/history_model.sh runs long sequences of many seeds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumivra {
class TPicSheet;
}

namespace lumivra::historymodel {

enum class TStepKind {
    Effect, Fill, Stroke, NewWhiteLayer, NewTransparentLayer, LayerFromSelection, DeleteLayer,
    MoveLayerUp, MoveLayerDown, Flatten, LayerProperties, LayerVisible, PickLayer, SelectAll,
    SelectNone, InvertSelection, SelectRect, ColorRange, CropSelection, Copy, Cut, Delete, Paste,
    PasteInNewLayer, PasteStretched, PasteAsNewPicture, Resize, CanvasSize, Rotate, Undo, Redo, Jump, Count
};

// One step: its kind and three numbers that choose its parameters (taken modulo whatever
// the picture offers when the step runs, so any subsequence of steps is still valid).
struct TStep {
    TStepKind Kind = TStepKind::Undo;
    std::uint32_t A = 0, B = 0, C = 0;
};

std::string Describe(const TStep& step);
std::vector<TStep> RandomSteps(std::uint32_t seed, int count);

struct TRunResult {
    int FailedAt = -1;  // index of the step after which the check failed, -1 = none
    std::string Message;
    // How many undo, redo and jump steps restored a state (the others were disabled).
    int Undone = 0, Redone = 0, Jumped = 0;
    bool Failed() const { return FailedAt >= 0; }
};

// Hook for testing the checker itself: called after every undo, redo and jump of the
// document (with the number of such steps so far) and may damage the picture.
using TSabotage = std::function<void(TPicSheet& doc, int historyStep)>;

// Runs the steps on a new 9 x 7 picture (its pixels drawn from seed) and checks each.
TRunResult RunSteps(const std::vector<TStep>& steps, std::uint32_t seed, const TSabotage& sabotage = {});

// The shortest failing subsequence found (ddmin) of a failing sequence.
std::vector<TStep> Shrink(const std::vector<TStep>& steps, std::uint32_t seed, const TSabotage& sabotage = {});

// The failure report: seed, message and the shrunk steps one a line.
std::string FailureReport(const std::vector<TStep>& steps, std::uint32_t seed, const TSabotage& sabotage = {});

} // namespace lumivra::historymodel
