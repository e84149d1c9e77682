#pragma once
// The file types of the file dialogs: filters (pairs of a description and a
// pattern list, ended by an empty text) built from the file kinds.
#include <cstddef>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"

constexpr std::size_t kFilterSize = 1024;

struct FilterEntry {
    std::string description;
    std::string patterns;
};

// String 3310 + kind for kinds 1 to 35 and 37 to 85; 0 for the others.
int KindFilterString(FileKind kind);
// The pattern list of one kind ("*.tab"; "*.*" for a kind without an extension).
std::string FilterPatternsForKind(FileKind kind);
// A filter from a description text (";" between descriptions) and a routine
// giving the kind of the i-th description; without a routine one entry for
// the current kind and "All Files". Bounded by the filter size.
using FilterKindRoutine = FileKind (*)(int index);
std::vector<FilterEntry> FilterBuild(const char* descriptions, FilterKindRoutine kindOf, FileKind current);
// The filter as the dialogs hold it: each text ended by a zero byte, and a last empty text.
std::string FilterBytes(const std::vector<FilterEntry>& filter);
// Whether a file name matches a pattern list ("*.tab;*.wor"), without regard to case.
Flag16 FilterMatches(const char* patterns, const char* fileName);
