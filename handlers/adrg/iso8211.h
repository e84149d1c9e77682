#pragma once
// A reader of ISO/IEC 8211 files, as far as ADRG, ASRP and USRP products use
// them: one data descriptive record (DDR) describing the fields, then data
// records (DRs) read one at a time, whole (fields parsed into subfield values)
// or as a bare directory. It writes nothing.
//
// Every length the file gives (record, directory entry, field) is checked
// against the record it lies in: a record that does not hold what its leader
// and directory say is damaged, its read fails and the file's damage mark is
// set, so nothing past the record is ever read as part of it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum Iso8211Type : int { kIsoUntyped = 0, kIsoText = 1, kIsoInteger = 2, kIsoReal = 3 };

struct Iso8211SubfieldDef {
    std::string label;
    int type = kIsoUntyped;
    int width = -1;  // characters; -1 for a value that runs to a terminator
};

struct Iso8211FieldDef {
    bool repeating = false;
    std::string tag;
    std::string name;
    std::vector<Iso8211SubfieldDef> subfields;
};

struct Iso8211Value {
    std::string text;
    long long integer = 0;
    double real = 0;
    const Iso8211SubfieldDef* def = nullptr;  // null for the directory-only values
};

class Iso8211Field {
  public:
    const Iso8211FieldDef* def = nullptr;  // null when the DDR does not describe the tag
    std::string tag;
    int repetitions = 0;
    std::vector<Iso8211Value> values;  // repetition 0's subfields first, then 1, ...

    // The value of this label within a repetition (0 for a field that does not
    // repeat); null when there is none.
    const Iso8211Value* FindValue(const char* label, int repetition) const;
};

class Iso8211File;

class Iso8211Record {
  public:
    virtual ~Iso8211Record() = default;
    char leader[25] = {};
    std::vector<char> body;  // the record after its leader, NUL-terminated
    long restLength = 0;     // record length minus the leader, at least 0
    int tagSize = 0, positionSize = 0, lengthSize = 0, entrySize = 0;

    // Reads this record from the file's current position; false at the end of
    // the file or for a damaged record.
    virtual bool Read(Iso8211File* file) = 0;

  protected:
    bool ReadLeader(Iso8211File* file, bool withBody);
};

class Iso8211Ddr : public Iso8211Record {
  public:
    std::vector<std::unique_ptr<Iso8211FieldDef>> defs;
    bool Read(Iso8211File* file) override;
    // The description of a tag, without regard to case, the last one first.
    const Iso8211FieldDef* FindDef(const std::string& tag) const;
    void Clear();

  private:
    std::unordered_map<std::string, const Iso8211FieldDef*> byTag_;  // lower-case tags, the last one
};

class Iso8211Dr : public Iso8211Record {
  public:
    const Iso8211Ddr* ddr = nullptr;
    std::vector<Iso8211Field> fields;
    bool directoryOnly = false;
    bool Read(Iso8211File* file) override;
    // Only the leader and the directory: each field holds "LEN" and "POS".
    bool ReadDirectory(Iso8211File* file);
    // The field of this tag, with regard to case; null when there is none.
    const Iso8211Field* FindField(const char* tag) const;
    void Clear() { fields.clear(); }
};

class Iso8211File {
  public:
    Iso8211File();
    ~Iso8211File();
    Iso8211File(const Iso8211File&) = delete;
    Iso8211File& operator=(const Iso8211File&) = delete;

    // Closes any open file, opens this one read-only and reads its DDR. The
    // open flag says whether the file could be opened; damaged() whether its
    // DDR (or a later record) did not hold what it said.
    bool Open(const char* fileName);
    bool ReadNextRecord();
    // Leaves the file at the directory's terminator.
    bool ReadNextDirectory();
    void Close();

    bool IsOpen() const { return open_; }
    bool AtEnd() const { return atEnd_; }
    bool Damaged() const { return damaged_; }
    int ErrorMark() const { return errorMark_; }
    long long Position() const { return position_; }
    const Iso8211Ddr& Ddr() const { return ddr_; }
    const Iso8211Dr& Current() const { return dr_; }
    const std::string& Name() const { return name_; }

    // Low-level reads, kept public for the records and the image reader.
    // Read: fewer bytes than asked sets the end flag; the count read.
    std::size_t ReadBytes(void* buffer, std::size_t count);
    bool Seek(long long offset);
    void MarkDamaged() { damaged_ = true; }

  private:
    std::FILE* file_ = nullptr;
    int errorMark_ = 0;
    long long position_ = 0;
    bool atEnd_ = false;
    bool damaged_ = false;
    bool open_ = false;
    std::string name_;
    Iso8211Ddr ddr_;
    Iso8211Dr dr_;
};

// Numbers in text as the C library reads them (leading blanks and a sign):
// an integer from a text of at most 14 characters, a real from one of at
// most 30; 0 otherwise.
long long Iso8211TextInteger(const std::string& text);
double Iso8211TextReal(const std::string& text);
// Degrees, minutes and seconds ("+0450000.00" is 45 degrees), 0 for a text
// outside 6 to 30 characters.
double Iso8211DegreesMinutesSeconds(const std::string& text);

// Convenience lookups on a field: the value's text, integer or real (empty or
// 0 when the field or the value is missing).
std::string Iso8211Text(const Iso8211Field* field, const char* label, int repetition = 0);
long long Iso8211Integer(const Iso8211Field* field, const char* label, int repetition = 0);
double Iso8211Real(const Iso8211Field* field, const char* label, int repetition = 0);
