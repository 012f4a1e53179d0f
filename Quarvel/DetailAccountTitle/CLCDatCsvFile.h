// Reads one breakdown statement or return schedule CSV file into records of trimmed fields and
// checks each record against the "report" elements of the definition while reading.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CLCDOMParser;

struct ReportAttr_t {
    int64_t columnNum = 0;
    int64_t maxOccurs = 0;
    int64_t maxOccursPerTag = 0;
};

class CLCDatCsvFile {
public:
    using Record = std::vector<std::string>;

    CLCDatCsvFile() = default;
    virtual ~CLCDatCsvFile() = default;

    // Reads, decodes and parses the file against the definition (not owned; must stay alive
    // during the call). 0, or -1 after the failure has been reported. Raises CLCDatFailure on an
    // unexpected exception. `decoded`, when given, is the file's text already decoded by the
    // caller, which spares decoding it again.
    int ReadFile(const std::string& path, CLCDOMParser* definition,
                 const std::string* decoded = nullptr);
    // Tokenises and checks every record; 0, or -1 when a record was rejected. The text ends at
    // its end or at a NUL byte. Raises CLCDatFailure for a null text.
    int Parse(const char* text);
    int Parse(std::string_view text);
    // Only scans the cells for characters the service does not accept. With keepRecords the
    // records are kept for GetItem; a scan that only needs the verdict leaves them out.
    int ParseSimply(std::string_view text, bool keepRecords = true);

    int64_t GetRecordCount() const;
    static int64_t GetRoughRecordCount(const std::string& text);

    std::string GetItem(int64_t row, int64_t column) const;
    // The same cell without a copy; valid until the records or the cell change.
    std::string_view GetItemView(int64_t row, int64_t column) const;
    void SetItem(const std::string& value, int64_t row, int64_t column);
    bool IsMeisai(int64_t row, int64_t column) const { return GetItemView(row, column) == "0"; }
    bool IsValidRecord(int64_t row) const;
    std::string GetRecordMeisaiGoukei(int64_t row) const { return GetItem(row, 1); }
    std::map<std::string, ReportAttr_t> GetFormatKubun() const { return m_mapFormatKubun; }
    int64_t GetMaxOccurs(const std::string& formatKubun) const;
    int64_t GetMaxOccursPerTag(const std::string& formatKubun) const;
    void DeleteEmptyRecord();

    void Clear();

    // The text without white space and line ends at both ends (the platform trim's set:
    // Unicode Z, U+000A-U+000D, U+0085).
    static std::string TrimField(const std::string& field);
    static std::string_view TrimView(std::string_view text);

private:
    // The attributes of one "report" child of the definition's root, read once per file so
    // that checking a record never walks or transcodes the document.
    struct ReportElement {
        bool bIsReport = false;
        std::string strId;
        std::string strReportVR;
        int64_t nColumnNum = 0;
        std::vector<int64_t> vecColumnNumEx;
        int64_t nMaxOccurs = 0;
        int64_t nMaxOccursPerTag = 0;
        std::string strBracketed;
        std::vector<std::string> vecRowKinds;  // "meisaiGoukei" of its "item" children
    };

    void LoadReportElements();
    const ReportElement* FindReport(const std::string& formatKubun);
    bool MatchesFormatKubun(const ReportElement& report, const std::string& formatKubun) const;
    int CheckRecord(const Record& record);
    void ReserveRecords(std::string_view text);
    void StoreRecord(const Record& record);
    int64_t FieldCount(int64_t row) const;
    int CheckRowKind(const Record& record, int64_t recordNo);
    bool ScanCharacters(const Record& record, int64_t recordNo);
    int64_t FindRowsPerPageOverflow() const;

    std::map<std::string, ReportAttr_t> m_mapFormatKubun;
    std::map<std::string, int64_t> m_mapOccurs;
    CLCDOMParser* m_pDefinition = nullptr;
    int64_t m_nColumnNum = 0;
    int64_t m_nMaxOccurs = 0;
    // The kept records, compactly: every field back to back in one text, the end offset of each
    // field, and the index of each record's first field (one more entry than records).
    std::string m_strCells;
    std::vector<uint32_t> m_vecCellEnds;
    std::vector<uint32_t> m_vecRecordFirstCell{0};
    std::map<std::pair<int64_t, int64_t>, std::string> m_mapReplacedCells;  // SetItem
    int64_t m_nSimpleRecords = 0;
    bool m_bKeepRecords = true;
    std::vector<int64_t> m_vecColumnNumEx;
    bool m_bSimpleMode = false;
    int64_t m_nCharErrorRow = 0;
    int64_t m_nCharErrorColumn = 0;
    uint32_t m_nCharErrorCode = 0;

    // The type case and style version of the check, taken when reading starts.
    uint16_t m_nTypeCase = 0;
    std::string m_strStyleVersion;
    std::vector<ReportElement> m_vecReports;
    std::unordered_map<std::string, int64_t> m_mapReportIndex;  // format kind -> report, -1 none
};
