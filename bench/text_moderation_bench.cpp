// Moderation cost of the longest examined line. The worst case is a
// cascade: X…XY…Y around a two-character term XY masks one pair per pass,
// so a line of 4,096 units needs about 2,048 passes.

#include "content/text_moderation/local_text_lexicon.hpp"
#include "content/text_moderation/local_text_moderation.hpp"
#include "content/text_moderation/utf16_text.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace Quorvane::Pellowick::Features::TextModeration;

std::u16string CascadeLine() {
    for (const auto& word : LocalTextLexicon::Words()) {
        const auto units = ToUtf16(word);
        if (units && units->size() == 2 && (*units)[0] >= 0x4E00 && (*units)[1] >= 0x4E00) {
            const std::size_t half = BlockedTermMatcher::MaximumTextUnits / 2;
            return std::u16string(half, (*units)[0]) + std::u16string(half, (*units)[1]);
        }
    }
    return {};
}

void BM_TryMaskCascadeLine(benchmark::State& state) {
    const std::u16string line = CascadeLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocalTextModeration::TryMask(line));
    }
}
BENCHMARK(BM_TryMaskCascadeLine)->Unit(benchmark::kMillisecond);

void BM_TryMaskCleanChineseLine(benchmark::State& state) {
    std::u16string line;
    while (line.size() < BlockedTermMatcher::MaximumTextUnits) {
        line += u"欢迎光临本店，今天的牛奶特价。";
    }
    line.resize(BlockedTermMatcher::MaximumTextUnits);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocalTextModeration::TryMask(line));
    }
}
BENCHMARK(BM_TryMaskCleanChineseLine)->Unit(benchmark::kMillisecond);

// The same cascade by whole passes, for comparison (a shorter line: the cost grows with its square).
void BM_WholePassesCascade512(benchmark::State& state) {
    const std::u16string full = CascadeLine();
    const std::u16string line = full.substr(full.size() / 2 - 256, 512);
    for (auto _ : state) {
        std::u16string text = line;
        while (true) {
            std::u16string next = LocalTextModeration::Matcher().MaskOnce(text);
            if (next == text) {
                break;
            }
            text = std::move(next);
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_WholePassesCascade512)->Unit(benchmark::kMillisecond);

}  // namespace
