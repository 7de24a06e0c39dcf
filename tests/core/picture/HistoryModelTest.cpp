// The history against its reference model (HistoryModel.h), and the checker itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "HistoryModel.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;
using namespace lumivra::historymodel;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

} // namespace

// Short in every build; scripts/history_model.sh sets LUMIVRA_HISTORY_STEPS, _SEEDS and
// _FIRST_SEED for long runs.
TEST(HistoryModel, RandomSequencesKeepEveryPromise) {
    const int steps = EnvInt("LUMIVRA_HISTORY_STEPS", 2500);
    const int seeds = EnvInt("LUMIVRA_HISTORY_SEEDS", 4);
    const int first = EnvInt("LUMIVRA_HISTORY_FIRST_SEED", 1);
    for (int seed = first; seed < first + seeds; ++seed) {
        const std::vector<TStep> sequence = RandomSteps(std::uint32_t(seed), steps);
        const TRunResult run = RunSteps(sequence, std::uint32_t(seed));
        if (run.Failed()) {
            ADD_FAILURE() << FailureReport(sequence, std::uint32_t(seed));
            return;
        }
        // A sequence whose history steps were nearly all disabled would check nothing.
        EXPECT_GT(run.Undone + run.Redone + run.Jumped, steps / 5) << "seed " << seed;
        std::printf("seed %d: %d steps, %d undone, %d redone, %d jumps\n", seed, steps, run.Undone, run.Redone, run.Jumped);
    }
}

// The checker catches a history that brings back a wrong picture, and shrinks the sequence
// to the few steps that show it.
TEST(HistoryModel, CatchesAndShrinksAWrongRestore) {
    struct TCase {
        const char* What;
        TSabotage Damage;
    };
    const TCase cases[] = {
        {"a pixel off after the fifth history step",
         [](TPicSheet& doc, int n) {
             if (n == 4) doc.Pic.CurrentLayer().Bitmap.Colour.Data()[0] ^= 1;
         }},
        {"the selection dropped after any history step",
         [](TPicSheet& doc, int) { doc.Pic.Selection().Clear(); }},
        {"the current layer moved after any history step",
         [](TPicSheet& doc, int) { doc.Pic.Layers.SetCurrentIndex(0); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<TStep> sequence = RandomSteps(7, 3000);
        const TRunResult run = RunSteps(sequence, 7, c.Damage);
        ASSERT_TRUE(run.Failed());
        const std::vector<TStep> shortest = Shrink(sequence, 7, c.Damage);
        EXPECT_TRUE(RunSteps(shortest, 7, c.Damage).Failed());
        EXPECT_LE(shortest.size(), std::size_t(run.FailedAt + 1));
        EXPECT_LE(shortest.size(), 12u) << FailureReport(sequence, 7, c.Damage);
        EXPECT_TRUE(RunSteps(shortest, 7).Failed() == false) << "the shrunk steps fail only through the damage";
    }
}
