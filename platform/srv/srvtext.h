/*
 * Fills fixed-size text fields and takes connect strings apart without changing the caller's text.
 * SrvConnectItems parses once, in its constructor, into trimmed key and value pairs kept in
 * written order. Lookups and the rejoined text then work from that list, and keys are matched
 * through SrvTextEqualNoCase.
 */
#pragma once
// Small text helpers of the server drivers: bounded copies, comparisons and
// the items of a connect string (KEY=value;..., braces keep a value whole).
#include <cctype>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Writes all size bytes of out: a null input gives all zeros, and a long one is cut so that a
// terminator fits. With size 4, "abcdef" becomes "abc" and one zero.
inline void SrvTextCopy(char* out, const char* in, std::size_t size) {
    if (!out || size == 0) return;
    std::size_t n = in ? std::strlen(in) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memcpy(out, in, n);
    std::memset(out + n, 0, size - n);
}

// A null equals nothing, not even another null.
inline bool SrvTextEqualNoCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the shorter text's end, so this is true only when both ended together.
    return *a == *b;
}

inline std::string SrvTextTrim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

class SrvConnectItems {
  public:
    explicit SrvConnectItems(const std::string& text) {
        std::string item;
        // Depth of open braces; a semicolon splits only at depth 0, so "A={x;y};B=1" gives two
        // items. The braces stay in the value.
        int braces = 0;
        for (char ch : text) {
            if (ch == '{') ++braces;
            if (ch == '}' && braces > 0) --braces;
            if (ch == ';' && braces == 0) {
                Add(item);
                item.clear();
            } else {
                item.push_back(ch);
            }
        }
        // The last item needs no closing semicolon; Add drops it when blank.
        Add(item);
    }
    // The value of the first item of that key (without regard to case), or "".
    std::string Value(const char* key) const {
        for (const auto& kv : items_)
            if (SrvTextEqualNoCase(kv.first.c_str(), key)) return kv.second;
        return "";
    }
    // Tells an absent key from one with an empty value, which Value cannot.
    bool Has(const char* key) const {
        for (const auto& kv : items_)
            if (SrvTextEqualNoCase(kv.first.c_str(), key)) return true;
        return false;
    }
    // The items without those keys, joined again.
    std::string Without(std::initializer_list<const char*> keys) const {
        std::string out;
        for (const auto& kv : items_) {
            bool drop = false;
            for (const char* k : keys)
                if (SrvTextEqualNoCase(kv.first.c_str(), k)) drop = true;
            if (drop) continue;
            if (!out.empty()) out += ";";
            out += kv.first;
            // hadEquals keeps "KEY=" distinct from a bare "KEY" when rejoined.
            if (!kv.second.empty() || kv.hadEquals) out += "=" + kv.second;
        }
        return out;
    }

  private:
    struct Item {
        std::string first, second;
        bool hadEquals = false;
    };
    void Add(const std::string& raw) {
        std::string s = SrvTextTrim(raw);
        if (s.empty()) return;
        Item it;
        // Only the first equals sign splits, so "K=a=b" has the value "a=b".
        std::size_t eq = s.find('=');
        if (eq == std::string::npos) {
            it.first = s;
        } else {
            it.first = SrvTextTrim(s.substr(0, eq));
            it.second = SrvTextTrim(s.substr(eq + 1));
            it.hadEquals = true;
        }
        items_.push_back(it);
    }
    std::vector<Item> items_;
};
