// Loose comparison of names: a score of how alike two names are, word by word.
#include "core/namescore.h"

#include <algorithm>
#include <cctype>

int NameWordsSplit(int lengths[8], const char* text, int offsets[8]) {
    if (!text) return 0;
    int n = 0;
    int i = 0;
    auto separator = [](char c) { return c == ' ' || c == '.' || c == ',' || c == ';'; };
    while (text[i] && n < 8) {
        while (text[i] && separator(text[i])) ++i;
        if (!text[i]) break;
        int start = i;
        while (text[i] && !separator(text[i])) ++i;
        offsets[n] = start;
        // The cap of 40 matches the 41 entries of the row in NameWordCommonLength; a greater
        // length would run past its end.
        lengths[n] = std::min(i - start, 40);
        ++n;
    }
    return n;
}

int NameWordCommonLength(int length2, const char* word2, const char* word1, int length1) {
    if (!word1 || !word2 || length1 <= 0 || length2 <= 0) return 0;
    // One row of the usual table for common subsequences: after round i, row[j] is the result for
    // the first i letters of word1 and the first j of word2. "MAIN" and "MAN" give 3. Neither the
    // row nor the loop checks that length2 stays within 40.
    int row[41] = {};
    for (int i = 1; i <= length1; ++i) {
        int diagonal = 0;
        for (int j = 1; j <= length2; ++j) {
            // Saves the value of the round before, which the next column needs as its diagonal.
            int above = row[j];
            row[j] = word1[i - 1] == word2[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[length2];
}

int NamesMatchLoosely(const char* name1, const char* name2) {
    char a[100] = {}, b[100] = {};
    for (int i = 0; name1 && name1[i] && i < 99; ++i)
        a[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name1[i])));
    for (int i = 0; name2 && name2[i] && i < 99; ++i)
        b[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name2[i])));
    int la[8], oa[8], lb[8], ob[8];
    int na = NameWordsSplit(la, a, oa), nb = NameWordsSplit(lb, b, ob);
    if (!na || !nb) return 0;
    int common[8][8];
    int letters = 0;
    for (int i = 0; i < na; ++i) letters += la[i];
    for (int j = 0; j < nb; ++j) letters += lb[j];
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) common[i][j] = NameWordCommonLength(lb[j], b + ob[j], a + oa[i], la[i]);
    bool rowGone[8] = {}, columnGone[8] = {};
    int partner[8];
    for (int i = 0; i < 8; ++i) partner[i] = -1;
    int sum = 0;
    // Each round pairs the two free words with the most letters in common, the earliest pair
    // winning a tie. As `best` starts at -1, words with nothing in common are paired too.
    for (int k = 0; k < std::min(na, nb); ++k) {
        int bi = -1, bj = -1, best = -1;
        for (int i = 0; i < na; ++i)
            for (int j = 0; j < nb; ++j)
                if (!rowGone[i] && !columnGone[j] && common[i][j] > best) {
                    best = common[i][j];
                    bi = i;
                    bj = j;
                }
        if (bi < 0) break;
        sum += best;
        rowGone[bi] = columnGone[bj] = true;
        partner[bi] = bj;
    }
    // `letters` counts both names, hence 200 for a full score of 100. "MAIN ST" and "MAIN STREET"
    // share 6 of 16 letters: 6 * 200 / 16 = 75.
    int score = letters ? sum * 200 / letters : 0;
    int previous = -1;
    for (int i = 0; i < na; ++i) {
        if (partner[i] < 0) continue;
        // "ELM OAK" against "OAK ELM" pairs fully but steps back once, giving 90.
        if (previous >= 0 && partner[i] < previous) score -= 10;
        previous = partner[i];
    }
    return std::max(score, 0);
}
