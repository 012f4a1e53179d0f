#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The process-wide error list: entry texts in the order added (sorted in place by GetError).
// Every library operation clears it at its start. Not thread-safe: one caller at a time.
extern std::vector<std::string> g_mlErrors;

// Records of the detail CSV file being read; while non-zero, the line field of new entries is
// padded to the width of this number instead of four digits.
extern int64_t g_nRecordCount;

// The only way the library records errors. Adding never throws.
class CLCUtility {
public:
    CLCUtility() = default;
    virtual ~CLCUtility() = default;

    static void AddCsvErrorInfo(const std::string& lineNo, const std::string& columnNo,
                                const std::string& errorCode);
    static void AddCsvErrorInfo(int64_t lineNo, const std::string& columnNo,
                                const std::string& errorCode);
    static void AddCsvErrorInfo(int64_t lineNo, int64_t columnNo, const std::string& errorCode);

    // A parameter error: line "9999" and the parameter number as column. Without a record
    // count this reads "0000-00000-<code>".
    static void AddParamErrorInfoDefinition(int64_t paramNo, const std::string& errorCode);
    // "0000-00000-<code>".
    static void AddParamErrorInfoDefinition(const std::string& errorCode);

    // Replaces the whole list by the single entry "0000-00000-HCL9560E". Never throws.
    static void AddOtherExceptionErrorInfo();
    static void ClearErrorInfo();

    // The detail error info: the entries sorted by bytes, each once, joined by ",". Sorts and
    // de-duplicates g_mlErrors in place. Cut at a whole entry with "0000-00000-HCL9920E" when
    // it would exceed 2,097,152 bytes or 100,000 entries.
    static std::string GetError();

    // True when every character of the UTF-8 text is one the filing service accepts
    // (a null or empty text is accepted; invalid UTF-8 is refused).
    static bool IsKorinAvailableString(const char* text);
    static bool IsKorinAvailableString(std::string_view text);

    static bool IsZenkakuChar(char16_t c);
    static bool IsAlphabetChar(char16_t c);
    static bool IsNumber(char16_t c);
    static bool IsUnderScore(char16_t c);
    static bool IsHyphen(char16_t c);
    // '0'..'9' when zero is allowed, '1'..'9' otherwise.
    static bool IsNumber(char c, bool allowZero);
};
