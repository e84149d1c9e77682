// Keyword lookup: the statement flag and the text of every keyword token, as
// the parsers ask for them on each token. The walk over the whole keyword
// table that the lexer used before is kept here as the reference; both sides
// read the same keyword stream in the same run, interleaved, and must agree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "kestrel/lexer.h"
#include "kestrel/value.h"

namespace {

// The former lookups: a walk from the start of the table for each token.
const char* LinearKeywordText(int id) {
    int count = 0;
    const KeywordEntry* e = KeywordTable(&count, nullptr);
    for (int i = 0; i < count; ++i)
        if (e[i].id == id) return e[i].name;
    return "";
}

Flag16 LinearKeywordFlag(const ValueCell* token) {
    if (!token || token->type != kValKeyword || token->keyword == 0) return 0;
    int count = 0;
    const KeywordEntry* e = KeywordTable(&count, nullptr);
    for (int i = 0; i < count; ++i)
        if (e[i].id == token->keyword) return e[i].statementFlag ? 1 : 0;
    return 0;
}

// The keyword tokens of a few typical statements, repeated.
std::vector<ValueCell> KeywordStream() {
    const char* text =
        "Open Table \"towns\" As Towns Interactive "
        "Select Name, Population From Towns Where Population > 100000 And Not Coastal Order By Name Into Big "
        "Fetch First From Big Fetch Next From Big Fetch Prev From Big Fetch Last From Big "
        "Update Towns Set Population = Population + 1 Where RowID = 3 "
        "Insert Into Towns (Name, Population) Values (\"Ely\", 20000) "
        "Create Index On Towns (Name) Commit Table Towns Rollback Table Towns "
        "Set CoordSys Earth Projection 1, 104 Set Distance Units \"km\" "
        "Dim a As Integer Dim s As String Print a Print s "
        "Alter Table Towns (Add Area Float) Drop Index Towns (Name) Close Table Towns";
    LexerState saved = gLexer;
    std::vector<ValueCell> once;
    LexBeginText(text);
    for (AdvanceToken(); HaveToken(); AdvanceToken()) {
        const ValueCell* t = CurrentToken();
        if (t->type == kValKeyword) once.push_back(*t);
    }
    gLexer = saved;
    std::vector<ValueCell> stream;
    while (stream.size() < 100000) stream.insert(stream.end(), once.begin(), once.end());
    return stream;
}

void BM_KeywordLookupRatio(benchmark::State& state) {
    const std::vector<ValueCell> stream = KeywordStream();
    if (stream.empty()) {
        state.SkipWithError("the statements gave no keyword tokens");
        return;
    }
    double linearSeconds = 0, indexedSeconds = 0;
    for (auto _ : state) {
        long linearSum = 0, indexedSum = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (const ValueCell& t : stream) {
            linearSum += LinearKeywordFlag(&t);
            linearSum += static_cast<unsigned char>(LinearKeywordText(t.keyword)[0]);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (const ValueCell& t : stream) {
            indexedSum += KeywordFlag(&t);
            indexedSum += static_cast<unsigned char>(KeywordText(t.keyword)[0]);
        }
        auto t2 = std::chrono::steady_clock::now();
        linearSeconds += std::chrono::duration<double>(t1 - t0).count();
        indexedSeconds += std::chrono::duration<double>(t2 - t1).count();
        if (linearSum != indexedSum) {
            state.SkipWithError("the lookups disagree");
            return;
        }
        benchmark::DoNotOptimize(linearSum);
        benchmark::DoNotOptimize(indexedSum);
    }
    // Every id the table knows, and some it does not, agree entry by entry.
    for (int id = -2; id < 4200; ++id) {
        ValueCell t = stream.front();
        t.keyword = static_cast<KeywordId>(id);
        if (std::strcmp(LinearKeywordText(id), KeywordText(id)) != 0 ||
            LinearKeywordFlag(&t) != KeywordFlag(&t)) {
            state.SkipWithError("the lookups disagree on an id");
            return;
        }
    }
    const double n = static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
    state.counters["tokens"] = static_cast<double>(stream.size());
    state.counters["linear_ns"] = linearSeconds * 1e9 / n;
    state.counters["indexed_ns"] = indexedSeconds * 1e9 / n;
    state.counters["ratio"] = indexedSeconds > 0 ? linearSeconds / indexedSeconds : 0;
}
BENCHMARK(BM_KeywordLookupRatio)->Unit(benchmark::kMillisecond);

}  // namespace
