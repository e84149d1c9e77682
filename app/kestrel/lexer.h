#pragma once
// The token cursor that every parser reads, the scanner that cuts statement
// text into tokens, statement-file reading with include and define, and the
// keyword table.
#include <string>

#include "core/identifier.h"
#include "core/types.h"
#include "kestrel/kwids.h"
#include "values/value.h"

// What TestKeyword/ExpectKeyword may ask for besides a keyword id.
enum : KeywordId { kWantName = 1, kWantString = 2, kWantNumber = 3 };

// One entry of the keyword table.
struct KeywordEntry {
    const char* name;
    KeywordId id;
    std::int16_t statementFlag;
};

// The keyword table: word entries sorted by name, then the punctuation entries.
const KeywordEntry* KeywordTable(int* count, int* wordCount);

constexpr int kTokenBufferSize = 2201;  // 2,200 characters and a terminator
constexpr int kLineBufferSize = 2201;
constexpr int kNameTokenMax = 31;

struct LexCachedLine;

// The lexer's global state; the statement runner saves and restores it around
// nested runs (ValueCell payloads of the token point into `buffer`).
struct LexerState {
    ValueCell token;    // the current token cell
    ValueCell* cursor;  // &token, or null when no token is left
    char buffer[kTokenBufferSize];
    const char* scan;             // position inside the current text or line; null when used up
    std::int16_t fileReading;     // set while a statement file is read
    std::int16_t keywordIndex;    // index of the last word in the keyword table, -1 for a name
    std::int16_t statementGuard;  // statement keywords are not taken as names
    // Replay of a text lexed before (kestrel/lexcache.h): the line's tokens,
    // the next one to give, and the text they were cut from. `scan` stays
    // where a scan would be, so a replay can be dropped at any token.
    const LexCachedLine* replayLine;
    std::uint32_t replayEpoch;
    std::int32_t replayNext;
    const char* replayBase;
    const LexCachedLine* replayDone;  // the line last replayed to its end
    std::uint32_t lineSerial;         // rises with each line or text taken
    std::int32_t tokensThisLine;      // tokens given since then
};
extern LexerState gLexer;

// Text source: makes `text` the source of tokens (no file reading) and clears
// the cursor. The runner sets this before the first AdvanceToken.
void LexBeginText(const char* text);

// ---- statement files ---------------------------------------------------
// Line-level file access. The defaults read plain files through stdio; the
// file layer replaces them.
struct LexFileOps {
    FileHandle (*openRead)(const char* path);  // 0 on failure (reported by the callee)
    void (*release)(FileHandle file);
    // One line of at most size - 1 characters without its line end; null at the end.
    char* (*readLine)(char* buffer, int size, FileHandle file);
    long (*tell)(FileHandle file);
    Flag16 (*seek)(FileHandle file, long offset);
    // Path of the file (for resolving relative includes).
    Flag16 (*path)(FileHandle file, char* out, std::size_t size);
};
void LexSetFileOps(const LexFileOps* ops);
const LexFileOps* LexGetFileOps();
// The stdio-backed defaults, usable directly (tests, tools).
FileHandle LexStdioOpen(const char* path);
void LexStdioRelease(FileHandle file);

struct LexDefine;
struct LexIncludeEntry;

// What the lexer keeps of a statement file being read (the runner's include
// frame holds one and hands it over with LexBeginFile).
struct LexFileState {
    FileHandle file;
    std::int32_t line;   // last line read in this file
    std::int32_t line2;  // second line counter
    std::uint8_t filesEntered;
    std::uint8_t depth;
    std::int16_t longLine;
    char lineBuffer[kLineBufferSize];
    LexDefine* defines[87];
    LexIncludeEntry* includes;  // stack of suspended files
    std::int16_t keepNames;
    MemHandle names;  // included paths, each zero-terminated
    std::int32_t nameCount;
    // An include line ends the reading for the moment: the statement before
    // it runs first, then the runner takes the include (LexTakeInclude).
    std::uint8_t includePending;
    MessageId includeError;  // the include line names no file
    std::int32_t includeLine;
    char includePath[kLineBufferSize];
    std::int32_t defineCount;  // defines made in this file
    // One line read ahead to see how the next statement starts; the next line
    // read takes it.
    std::uint8_t peekValid;
    std::uint8_t peekAtEnd;  // the file had no more lines
    char peekBuffer[kLineBufferSize];
    std::size_t peekLength;  // of the text in peekBuffer
};
// Starts reading `state->file` (already open, positioned after any header).
void LexBeginFile(LexFileState* state, FileHandle file, std::int32_t linesRead);
// Releases include files still open and the define table; the main file stays open.
void LexEndFile(LexFileState* state);
LexFileState* LexCurrentFile();
void LexSetCurrentFile(LexFileState* state);
// Enters the file of a pending include line: 1 when it is entered, 0 when no
// include is pending, -1 when it failed (reported: not found, already being
// read, nested too deep, no file name).
int LexTakeInclude();
// Reads the next line of the statement file ahead and tells whether its first
// token surely ends an expression that ended the line before: 1 when it does
// (or the main file ends there), 0 when it might go on or cannot be told.
// The next line read takes the line read ahead.
int LexPeekNextLineEnds();
// Forgets a line read ahead (before the reading moves elsewhere in the file).
void LexDropPeek();
// Takes the unread rest of the current line of the statement file and the
// lines after it, up to the end of the file or a line whose first word is
// `stopWord` (left to be read next), joined by line feeds, with the number of
// the line they start on; lines of directives and comments stay as empty
// lines. The current token stays; the next one is read after them. False
// when no statement file is being read.
Flag16 LexTakeLinesUntil(const char* stopWord, std::string* text, std::int32_t* firstLine);
// The define of a name in the statement file being read (null for none).
const char* LexDefineText(const char* name);
// Whether a statement recorder takes every token.
bool LexRecording();

// ---- cursor --------------------------------------------------------------
void AdvanceToken();
Flag16 HaveToken();
ValueCell* CurrentToken();
Flag16 TestKeyword(int what);
Flag16 ExpectKeyword(int what);
Flag16 RequireKeyword(int what);
void ReportExpected(int what);
void SkipStatement();
void TokenText(const ValueCell* token, char* buffer, std::size_t size);
// The text of the current token; empty when there is none.
void CurrentTokenText(char* buffer, std::size_t size);
// Reports a syntax error at the current token (with its text); gives 0.
Flag16 ReportSyntaxHere();
const char* KeywordText(int id);
Flag16 KeywordFlag(const ValueCell* token);
// Whether the current token starts an assignment: a name, or an element
// name(index), followed by "=" (read ahead in the text; the cursor stays).
Flag16 LexAssignmentAhead();
// Whether a statement whose clauses run until the next statement ends at the
// current token: none left, a statement keyword, a compiled statement's end,
// or the start of an assignment.
Flag16 StatementEndsHere();
// The id of the current token when it is a keyword token, else 0.
KeywordId CurrentKeyword();

// ---- scanner -------------------------------------------------------------
int KeywordLookup(const char* text, int* length);
int LexScanToken(const char* text, int* length);
int NextTextToken();
const char* SkipSpaces(const char* text);
Flag16 HandlerNameIndex(const char* name, int* index);

// A list node with a name field, for ListFindByName.
struct NamedListNode {
    NamedListNode* next;
    char name[32];
};
NamedListNode* ListFindByName(const char* name, NamedListNode* list);

// Hooks to neighbours that may not be present: the statement recorder and the
// compiled-program token reader.
void LexSetRecorder(void (*record)(const ValueCell* token));
void LexSetCompiledReader(void (*next)());
