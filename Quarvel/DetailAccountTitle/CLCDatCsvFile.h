// Reads one breakdown statement or return schedule CSV file into records of trimmed fields and
// checks each record against the "report" elements of the definition while reading.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CLCPublicFunction.h"

class CLCDOMParser;

struct ReportAttr_t {
    int64_t columnNum = 0;
    int64_t maxOccurs = 0;
    int64_t maxOccursPerTag = 0;
};

class CLCDatCsvFile {
public:
    using Record = std::vector<std::string>;
    // The cells of one record while it is checked, viewing the kept text.
    using Fields = std::vector<std::string_view>;

    CLCDatCsvFile() = default;
    virtual ~CLCDatCsvFile() = default;

    // Reads, decodes and parses the file against the definition (not owned; must stay alive
    // during the call). 0, or -1 after the failure has been reported. Raises CLCDatFailure on an
    // unexpected exception. `decoded`, when given, is the file's text already decoded by the
    // caller, which spares decoding it again; the text is taken over (left empty). With
    // `decodedAccepted` the decoder found that the service accepts every character of it, and
    // the records are not scanned for refused ones.
    int ReadFile(const std::string& path, CLCDOMParser* definition, std::string* decoded = nullptr,
                 bool decodedAccepted = false);
    // Tokenises and checks every record; 0, or -1 when a record was rejected. A NUL byte is
    // part of its cell (a character the service refuses). Raises CLCDatFailure for a null text.
    int Parse(const char* text);
    int Parse(std::string_view text);
    // Only scans the cells for characters the service does not accept. With keepRecords the
    // records are kept for GetItem; a scan that only needs the verdict leaves them out.
    // `textAccepted`: the decoder found that the service accepts every character of the text.
    int ParseSimply(std::string_view text, bool keepRecords = true, bool textAccepted = false);

    // Why a CSV file cannot be read (the log line), or null: missing, unreadable, empty, or
    // larger than CLCMacOSNative::kMaxReadFileSize. Within one check (CLCCheckScope) the first
    // answer for a path stands.
    static const char* FileProblem(const std::string& path);

    int64_t GetRecordCount() const;
    static int64_t GetRoughRecordCount(std::string_view text);

    // The numbers of a report's columnNumEx (separated by white space); none when one is not a
    // number from 0 to 2147483647.
    static std::optional<std::vector<int64_t>> ParseColumnCounts(const std::string& attribute);
    // Whether a record of `fields` fields fits a report of `columnNum` columns, or of one of
    // the further counts of its columnNumEx that is at least columnNum.
    static bool ColumnCountFits(int64_t fields, int64_t columnNum,
                                const std::vector<int64_t>& columnNumEx);

    std::string GetItem(int64_t row, int64_t column) const;
    // The same cell without a copy; valid until the records or the cell change. Inline, as it
    // runs for every cell check; anything out of the ordinary goes the checked way.
    std::string_view GetItemView(int64_t row, int64_t column) const {
        const std::size_t records = m_vecRecords.size();
        if (row < 0 || column < 0 || static_cast<uint64_t>(row) + 1 >= records ||
            records > kRecordLimit || !m_mapReplacedCells.empty()) {
            return CheckedItemView(row, column);
        }
        return CellOf(static_cast<std::size_t>(row), column);
    }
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
    static std::string_view TrimView(std::string_view text) {
        return CLCPublicFunction::StringTrimView(text);
    }

    // More records than this are refused (the record table counts in 32 bits).
    static constexpr int64_t kRecordLimit = int64_t{1} << 31;

private:
    // FileProblem's look at the file system.
    static const char* LookAtFile(const std::string& path);

    std::string_view CheckedItemView(int64_t row, int64_t column) const;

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
        int64_t nBracketed = 0;
        std::vector<std::string> vecRowKinds;  // "meisaiGoukei" of its "item" children
    };

    void LoadReportElements();
    const ReportElement* FindReport(const std::string& formatKubun);
    bool MatchesFormatKubun(const ReportElement& report, const std::string& formatKubun) const;
    // `span` is the text from the record's first cell to its last.
    int CheckRecord(const Fields& record, std::string_view span);
    void ReserveRecords(std::string_view text);
    // The most fields a record may have before it is refused unread (one more than any report
    // of the definition allows), or no limit without a definition.
    std::size_t FieldLimit() const;
    void StoreRecord(const Record& record);
    // Makes the text part of the kept text (unless it already is); where it starts there.
    std::size_t AdoptText(std::string_view text);
    // Raises CLCDatFailure (logged as `function`) when the kept text is too long for the cell
    // table's offsets.
    void RaiseWhenCellsOutgrowOffsets(const char* function) const;
    int64_t FieldCount(int64_t row) const;
    int CheckRowKind(const Fields& record, int64_t recordNo);
    bool ScanCharacters(const Fields& record, std::string_view span, int64_t recordNo);
    int64_t FindRowsPerPageOverflow() const;

    std::map<std::string, ReportAttr_t> m_mapFormatKubun;
    std::map<std::string, int64_t> m_mapOccurs;
    CLCDOMParser* m_pDefinition = nullptr;
    int64_t m_nColumnNum = 0;
    int64_t m_nMaxOccurs = 0;
    // The kept records, packed into the text they were read from as each record is read: a
    // record is its cells one after the other, then one byte per cell with the cell's length
    // (255: the length is in m_vecLongCells). Packed in place, a record never needs more room
    // than its separators and line end gave up, so no table of cells is needed beside the text.
    struct RecordSpan {
        uint32_t begin;  // where its first cell starts; the next record's begin is its end
        uint32_t cells;
    };
    static constexpr uint8_t kLongCell = 255;
    // The cell's text; `column` from 0, empty past the record's last cell. The checks read a
    // record's cells one after the other: where each cell of the last record read begins is kept.
    std::string_view CellOf(std::size_t row, int64_t column) const {
        const RecordSpan record = m_vecRecords[row];
        if (static_cast<uint64_t>(column) >= record.cells) {
            return {};
        }
        if (row != m_nCachedRow) {
            CacheCellBegins(row);
        }
        const uint32_t begin = m_vecCachedBegins[column];
        return std::string_view(m_strCells.data() + begin, m_vecCachedBegins[column + 1] - begin);
    }
    void CacheCellBegins(std::size_t row) const;
    // The length of a cell whose length byte at `at` says kLongCell.
    std::size_t LongCellLength(std::size_t at) const;
    // Appends the length bytes of the record's cells at `at`; where they end.
    std::size_t WriteLengths(const Fields& cells, std::size_t at);
    void AddRecord(std::size_t end, std::size_t cells);
    std::string m_strCells;
    std::vector<RecordSpan> m_vecRecords{RecordSpan{0, 0}};     // one more entry than records
    std::vector<std::pair<uint32_t, uint32_t>> m_vecLongCells;  // length byte at, length
    // Where each cell of one record begins, and where its last ends (checks run one call at a
    // time, so the cache needs no lock).
    mutable std::size_t m_nCachedRow = SIZE_MAX;
    mutable std::vector<uint32_t> m_vecCachedBegins;
    std::map<std::pair<int64_t, int64_t>, std::string> m_mapReplacedCells;  // SetItem
    int64_t m_nSimpleRecords = 0;
    bool m_bKeepRecords = true;
    std::vector<int64_t> m_vecColumnNumEx;
    bool m_bSimpleMode = false;
    // Every character of the text being read is one the service accepts, as its decoder found.
    bool m_bTextAccepted = false;
    int64_t m_nCharErrorRow = 0;
    int64_t m_nCharErrorColumn = 0;
    uint32_t m_nCharErrorCode = 0;

    // The type case and style version of the check, taken when reading starts.
    uint16_t m_nTypeCase = 0;
    std::string m_strStyleVersion;
    std::vector<ReportElement> m_vecReports;
    std::unordered_map<std::string, int64_t> m_mapReportIndex;  // format kind -> report, -1 none
    // The format kind of the last accepted record and its report.
    std::string m_strLastFormatKubun;
    const ReportElement* m_pLastReport = nullptr;
};
