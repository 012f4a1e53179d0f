#include "CLCDatCsvFile.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <sstream>

#include "CLCCheckScope.h"
#include "CLCCsvTokenizer.h"
#include "CLCDOMParser.h"
#include "CLCDatConvertInfo.h"
#include "CLCDatFailure.h"
#include "CLCDatITData.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatCsvFile";
constexpr int64_t kMaxPage = 100000000;
constexpr uint32_t kCharErrorCode = 13;  // HCL9310E

#define DAT_LOG(function, message) CLCLog::OutputLog(kSourceFile, __LINE__, function, message)

}  // namespace

std::string CLCDatCsvFile::TrimField(const std::string& field) {
    return std::string(TrimView(field));
}

namespace {

// Eight bytes at a time, for the scans over the whole text.
uint64_t LoadWord(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

constexpr uint64_t kLowBits = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Whether a byte of the word is below 0x0E, so possibly CR or LF.
bool MayHoldLineEnd(uint64_t word) {
    return ((word - kLowBits * 0x0E) & ~word & kHighBits) != 0;
}

// Plain printable ASCII (with tab, CR and LF) is always accepted by the service.
bool IsPlainAscii(std::string_view cell) {
    for (const char c : cell) {
        if (!((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\r' || c == '\n')) {
            return false;
        }
    }
    return true;
}

bool IsKorinCell(std::string_view cell) {
    return IsPlainAscii(cell) || CLCUtility::IsKorinAvailableString(cell);
}

// The format kind without its bracketed page ("1(2)" -> "1").
std::string WithoutPage(const std::string& formatKubun) {
    return formatKubun.substr(0, formatKubun.find('('));
}

// "(" page ")" with a page of ASCII digits from 1 to 100000000.
bool IsBracketedPage(const std::string& rest) {
    if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') {
        return false;
    }
    const std::string digits = rest.substr(1, rest.size() - 2);
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto significant = digits.find_first_not_of('0');
    if (significant == std::string::npos || digits.size() - significant > 9) {
        return false;
    }
    return std::atoll(digits.c_str() + significant) <= kMaxPage;
}

// A numeric attribute of a report: a decimal number from 0 to the int range, absent as 0.
// Anything else is a broken definition: the check fails instead of reading a wrapped number.
int64_t ReportNumber(const std::string& text) {
    const std::optional<int64_t> number = CLCPublicFunction::ParseDecimal(text, 0, INT32_MAX);
    if (!number) {
        DAT_LOG("CLCDatCsvFile::LoadReportElements", "定義体の数値属性が正しくありません。");
        throw CLCDatFailure{};
    }
    return *number;
}

std::vector<int64_t> SplitNumbers(const std::string& text) {
    std::optional<std::vector<int64_t>> numbers = CLCDatCsvFile::ParseColumnCounts(text);
    if (!numbers) {
        DAT_LOG("CLCDatCsvFile::LoadReportElements", "定義体の数値属性が正しくありません。");
        throw CLCDatFailure{};
    }
    return std::move(*numbers);
}

// Whether the service accepts every character of the text, read in pieces that end at line
// ends (so no character is cut).
bool AllCharactersAccepted(std::string_view text) {
    constexpr std::size_t kPiece = 64 * 1024;
    while (!text.empty()) {
        std::size_t end = text.size();
        if (end > kPiece) {
            const std::size_t lineEnd = text.rfind('\n', kPiece);
            end = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        }
        if (!CLCUtility::IsKorinAvailableString(text.substr(0, end))) {
            return false;
        }
        text.remove_prefix(end);
    }
    return true;
}

}  // namespace

std::optional<std::vector<int64_t>> CLCDatCsvFile::ParseColumnCounts(const std::string& attribute) {
    std::vector<int64_t> numbers;
    std::istringstream tokens(attribute);
    std::string token;
    while (tokens >> token) {
        const std::optional<int64_t> number = CLCPublicFunction::ParseDecimal(token, 0, INT32_MAX);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    return numbers;
}

bool CLCDatCsvFile::ColumnCountFits(int64_t fields, int64_t columnNum,
                                    const std::vector<int64_t>& columnNumEx) {
    return fields == columnNum ||
           std::any_of(columnNumEx.begin(), columnNumEx.end(),
                       [&](int64_t other) { return fields == other && other >= columnNum; });
}

const char* CLCDatCsvFile::FileProblem(const std::string& path) {
    // A check asks about its file up to three times; within one check the answer stands.
    thread_local std::uint64_t t_nCheck = 0;
    thread_local std::string t_path;
    thread_local const char* t_problem = nullptr;
    const std::uint64_t check = CLCCheckScope::Current();
    if (check != 0 && check == t_nCheck && path == t_path) {
        return t_problem;
    }
    const char* problem = LookAtFile(path);
    t_nCheck = check;
    t_path = path;
    t_problem = problem;
    return problem;
}

const char* CLCDatCsvFile::LookAtFile(const std::string& path) {
    // One look gives both whether the file is there and its size.
    const uint64_t size = CLCMacOSNative::getSizeOfFile(path);
    if (size == CLCMacOSNative::kNoFileSize) {
        return "CSVファイルが存在しません。";
    }
    if (!CLCMacOSNative::pathFileIsRead(path)) {
        return "CSVファイルリードエラーが発生しました。";
    }
    if (size == 0) {
        return "CSVファイルにデータがありません。";
    }
    if (size > CLCMacOSNative::kMaxReadFileSize) {
        return "CSVファイルのサイズが上限（512MiB）を超えています。";
    }
    return nullptr;
}

void CLCDatCsvFile::Clear() {
    m_mapFormatKubun.clear();
    m_mapOccurs.clear();
    m_strCells.clear();
    m_vecRecords.assign(1, RecordSpan{0, 0});
    m_nCachedRow = SIZE_MAX;
    m_vecLongCells.clear();
    m_mapReplacedCells.clear();
    m_nSimpleRecords = 0;
    m_bKeepRecords = true;
    m_vecColumnNumEx.clear();
    m_nColumnNum = 0;
    m_nMaxOccurs = 0;
    m_bSimpleMode = false;
    m_bTextAccepted = false;
    m_nCharErrorRow = 0;
    m_nCharErrorColumn = 0;
    m_nCharErrorCode = 0;
    m_vecReports.clear();
    m_mapReportIndex.clear();
    m_strLastFormatKubun.clear();
    m_pLastReport = nullptr;
}

int CLCDatCsvFile::ReadFile(const std::string& path, CLCDOMParser* definition, std::string* decoded,
                            bool decodedAccepted) {
    try {
        if (path.empty()) {
            CLCUtility::AddParamErrorInfoDefinition(1, "HCL9230E");
            DAT_LOG("CLCDatCsvFile::ReadFile", "ファイル名が設定されていません。");
            return -1;
        }
        m_pDefinition = definition;
        Clear();

        if (const char* problem = FileProblem(path)) {
            DAT_LOG("CLCDatCsvFile::ReadFile", problem);
            CLCUtility::AddParamErrorInfoDefinition(1, "HCL9230E");
            return -1;
        }

        // The records are kept as places in the text itself.
        m_bTextAccepted = decoded != nullptr && decodedAccepted;
        m_strCells = decoded != nullptr ? std::move(*decoded) : CLCMacOSNative::readSJISFile(path);
        const std::string_view text = m_strCells;
        g_nRecordCount = GetRoughRecordCount(text);
        const CLCDatITData* arguments = CLCDatConvertInfo::instance()->GetITData();
        m_nTypeCase = arguments->GetTypeCase();
        m_strStyleVersion = arguments->GetITData(ARGVALID_VR);
        LoadReportElements();
        ReserveRecords(text);
        if (Parse(text) != 0) {
            return -1;
        }
        if ((m_nTypeCase & 0x0001) != 0) {
            if (const int64_t overflow = FindRowsPerPageOverflow(); overflow > 0) {
                CLCUtility::AddCsvErrorInfo(overflow, 1, "HCL9580E");
                DAT_LOG("CLCDatCsvFile::ReadFile", "ページごとの最大行数超過（HCL9580E）");
                return -1;
            }
        }
        if (m_mapFormatKubun.empty()) {
            CLCUtility::AddCsvErrorInfo(0, 0, "HCL9620E");
            DAT_LOG("CLCDatCsvFile::ReadFile",
                    "CSVデータに有効なレコードが存在しません。（HCL9620E）");
            return -1;
        }
        return 0;
    } catch (...) {
        DAT_LOG("CLCDatCsvFile::ReadFile", "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
}

int CLCDatCsvFile::Parse(const char* text) {
    if (text == nullptr) {
        DAT_LOG("CLCDatCsvFile::Parse", "引数のポインタが不正です。");
        throw CLCDatFailure{};
    }
    return Parse(std::string_view(text));
}

int CLCDatCsvFile::Parse(std::string_view text) {
    // A NUL byte is an ordinary byte of its cell (the character scan refuses it), never the end
    // of the text: what follows it is read and checked like the rest.
    // A scan for the verdict alone keeps no records, so it reads the caller's text where it
    // is instead of copying it (the copy of a large file would double the memory it takes).
    const bool scanInPlace = m_bSimpleMode && !m_bKeepRecords;
    // (The text is adopted before the buffer is taken: adopting may move the buffer.)
    const std::size_t base = scanInPlace ? 0 : AdoptText(text);
    char* const buffer = scanInPlace ? nullptr : m_strCells.data() + base;
    const std::string_view source = scanInPlace ? text : std::string_view(buffer, text.size());
    // Cells of an in-place scan that are not one piece of the text (a value and what follows
    // its closing quote), for the record being read.
    std::deque<std::string> joined;
    // One field more than any report allows is enough to refuse the record, so a line of
    // nothing but commas never costs more than that.
    CLCCsvTokenizer tokenizer(source, {.bTrimValues = true, .nMaxFields = FieldLimit()});

    // Kept records are packed from here on, behind the text still to be read.
    std::size_t packed = m_vecRecords.back().begin;
    Fields fields;
    // Hands the record to the record check and packs it when it is kept; false when it was
    // rejected.
    CLCCsvTokenizer::Field field;
    const auto endRecord = [&] {
        // In place, the span is the record as it stands in the text (a joined cell lies
        // elsewhere); it holds every character of its cells, so its verdict stays sound.
        const std::string_view span =
            scanInPlace ? source.substr(tokenizer.RecordOffset(),
                                        static_cast<std::size_t>(field.raw.data() +
                                                                 field.raw.size() - source.data()) -
                                            tokenizer.RecordOffset())
                        : std::string_view(
                              fields.front().data(),
                              fields.back().data() + fields.back().size() - fields.front().data());
        const bool accepted = m_bSimpleMode || CheckRecord(fields, span) == 0;
        if (accepted && m_bSimpleMode) {
            ++m_nSimpleRecords;
            if (m_nCharErrorCode == 0) {
                ScanCharacters(fields, span, m_nSimpleRecords);
            }
        }
        if (accepted && m_bKeepRecords) {
            // Each cell moves down over the separators before it (it never lands past where it
            // stood); the length bytes take the place of the separators and line end.
            char* const cells = m_strCells.data();
            for (const std::string_view cell : fields) {
                std::memmove(cells + packed, cell.data(), cell.size());
                packed += cell.size();
            }
            packed = WriteLengths(fields, packed);
            AddRecord(packed, fields.size());
        }
        fields.clear();
        joined.clear();
        return accepted;
    };
    const auto finish = [&](int result) {
        m_strCells.resize(packed);
        return result;
    };

    for (;;) {
        const CLCCsvTokenizer::Step step = tokenizer.Next(field);
        if (step == CLCCsvTokenizer::Step::End) {
            break;
        }
        if (step == CLCCsvTokenizer::Step::TooManyFields) {
            // Checked as far as it was read: its field count fits no report.
            return finish(endRecord() ? 0 : -1);
        }
        if (scanInPlace) {
            std::string_view cell = field.value;
            if (!field.rest.empty()) {
                cell = joined.emplace_back(std::string(field.value) + std::string(field.rest));
            }
            fields.push_back(TrimView(cell));
            if (field.bLastOfRecord && !endRecord()) {
                return finish(-1);
            }
            continue;
        }
        // The cell stays where it is in the adopted text; what follows a closing quote moves
        // down over the quote.
        char* const cell = buffer + (field.value.data() - source.data());
        std::size_t length = field.value.size();
        if (!field.rest.empty()) {
            std::memmove(cell + length, field.rest.data(), field.rest.size());
            length += field.rest.size();
        }
        fields.push_back(TrimView(std::string_view(cell, length)));
        if (field.bLastOfRecord && !endRecord()) {
            return finish(-1);
        }
    }
    return finish(0);
}

std::size_t CLCDatCsvFile::WriteLengths(const Fields& cells, std::size_t at) {
    auto* const lengths = reinterpret_cast<uint8_t*>(m_strCells.data());
    for (const std::string_view cell : cells) {
        if (cell.size() < kLongCell) {
            lengths[at] = static_cast<uint8_t>(cell.size());
        } else {
            lengths[at] = kLongCell;
            m_vecLongCells.emplace_back(static_cast<uint32_t>(at),
                                        static_cast<uint32_t>(cell.size()));
        }
        ++at;
    }
    return at;
}

void CLCDatCsvFile::AddRecord(std::size_t end, std::size_t cells) {
    m_nCachedRow = SIZE_MAX;
    m_vecRecords.back().cells = static_cast<uint32_t>(cells);
    m_vecRecords.push_back(RecordSpan{static_cast<uint32_t>(end), 0});
}

void CLCDatCsvFile::CacheCellBegins(std::size_t row) const {
    const RecordSpan record = m_vecRecords[row];
    const std::size_t lengths = m_vecRecords[row + 1].begin - record.cells;
    const auto* length = reinterpret_cast<const uint8_t*>(m_strCells.data()) + lengths;
    m_vecCachedBegins.resize(record.cells + 1);
    uint32_t begin = record.begin;
    for (uint32_t i = 0; i < record.cells; ++i) {
        m_vecCachedBegins[i] = begin;
        begin +=
            length[i] != kLongCell ? length[i] : static_cast<uint32_t>(LongCellLength(lengths + i));
    }
    m_vecCachedBegins[record.cells] = begin;
    m_nCachedRow = row;
}

std::size_t CLCDatCsvFile::LongCellLength(std::size_t at) const {
    const auto found = std::lower_bound(m_vecLongCells.begin(), m_vecLongCells.end(), at,
                                        [](const std::pair<uint32_t, uint32_t>& cell,
                                           std::size_t position) { return cell.first < position; });
    return found != m_vecLongCells.end() && found->first == at ? found->second : 0;
}

std::size_t CLCDatCsvFile::FieldLimit() const {
    if (m_bSimpleMode || m_vecReports.empty()) {
        return CLCCsvTokenizer::kNoLimit;
    }
    int64_t most = 1;
    for (const ReportElement& report : m_vecReports) {
        most = std::max(most, report.nColumnNum);
        for (const int64_t extra : report.vecColumnNumEx) {
            most = std::max(most, extra);
        }
    }
    return static_cast<std::size_t>(most) + 1;
}

std::size_t CLCDatCsvFile::AdoptText(std::string_view text) {
    // ReadFile hands over the text in place (before any record is kept); any other text is
    // copied behind what is kept. One byte follows it: the last record, when it has no line
    // end, needs one more byte packed than it had.
    const auto held = reinterpret_cast<std::uintptr_t>(m_strCells.data());
    const auto given = reinterpret_cast<std::uintptr_t>(text.data());
    const bool inPlace =
        GetRecordCount() == 0 && given >= held && given + text.size() <= held + m_strCells.size();
    const std::size_t base = inPlace ? given - held : m_strCells.size();
    if (!inPlace) {
        // Room for the text and the byte after it at once: appending that byte to a string
        // just large enough would double it.
        m_strCells.reserve(m_strCells.size() + text.size() + 1);
        m_strCells.append(text);
    }
    if (base + text.size() == m_strCells.size()) {
        m_strCells.push_back('\0');
    }
    RaiseWhenCellsOutgrowOffsets("CLCDatCsvFile::Parse");
    return base;
}

void CLCDatCsvFile::RaiseWhenCellsOutgrowOffsets(const char* function) const {
    // Cells are found by 32-bit offsets into the kept text.
    if (m_strCells.size() > UINT32_MAX - 65536 * 16) {
        DAT_LOG(function, "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
}

void CLCDatCsvFile::ReserveRecords(std::string_view /*text*/) {
    // At most one record per line; growing the table record by record would copy it over and
    // over.
    const auto lines = static_cast<std::size_t>(std::max<int64_t>(g_nRecordCount, 0));
    m_vecRecords.reserve(lines + 2);
}

void CLCDatCsvFile::StoreRecord(const Record& record) {
    RaiseWhenCellsOutgrowOffsets("CLCDatCsvFile::StoreRecord");
    Fields cells;
    for (const std::string& field : record) {
        m_strCells += field;
        cells.push_back(field);
    }
    const std::size_t lengths = m_strCells.size();
    m_strCells.resize(lengths + cells.size());
    AddRecord(WriteLengths(cells, lengths), cells.size());
}

int CLCDatCsvFile::ParseSimply(std::string_view text, bool keepRecords, bool textAccepted) {
    try {
        m_bSimpleMode = true;
        m_bKeepRecords = keepRecords;
        m_bTextAccepted = textAccepted;
        // When every character of the text is accepted, so is every cell: a scan for the verdict
        // alone needs no records.
        if (!keepRecords && (textAccepted || AllCharactersAccepted(text))) {
            return 0;
        }
        Parse(text);
        if (m_nCharErrorCode == 0) {
            return 0;
        }
        g_nRecordCount = m_nSimpleRecords;
        CLCUtility::AddCsvErrorInfo(m_nCharErrorRow, m_nCharErrorColumn, "HCL8230E");
        DAT_LOG("CLCDatCsvFile::ParseSimply", "Korin利用可能文字ではない");
        return -1;
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        DAT_LOG("CLCDatCsvFile::ParseSimply", "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
}

bool CLCDatCsvFile::ScanCharacters(const Fields& record, std::string_view span, int64_t recordNo) {
    // `span` runs from the first cell to the last, what lies between them included: when it holds
    // only accepted characters so does every cell, and one look settles most records. A cell
    // holds only characters of the text (a joined one too), so a text whose every character was
    // accepted while it was decoded needs no look at all.
    if (m_bTextAccepted || IsPlainAscii(span) || CLCUtility::IsKorinAvailableString(span)) {
        return true;
    }
    for (std::size_t column = 0; column < record.size(); ++column) {
        if (!IsKorinCell(record[column])) {
            m_nCharErrorRow = recordNo;
            m_nCharErrorColumn = static_cast<int64_t>(column) + 1;
            m_nCharErrorCode = kCharErrorCode;
            return false;
        }
    }
    return true;
}

void CLCDatCsvFile::LoadReportElements() {
    m_vecReports.clear();
    m_mapReportIndex.clear();
    m_strLastFormatKubun.clear();
    m_pLastReport = nullptr;
    CLCDOMParser* document = m_pDefinition;
    if (document == nullptr || document->MoveRoot() != 0) {
        return;
    }
    if (document->MoveFirstChild() != 0) {
        return;
    }
    do {
        ReportElement report;
        report.bIsReport = document->GetNodeName() == "report";
        if (report.bIsReport) {
            report.strId = document->GetAttribute("id");
            report.strReportVR = document->GetAttribute("reportVR");
            report.nColumnNum = ReportNumber(document->GetAttribute("columnNum"));
            report.vecColumnNumEx = SplitNumbers(document->GetAttribute("columnNumEx"));
            report.nMaxOccurs = ReportNumber(document->GetAttribute("maxOccurs"));
            report.nMaxOccursPerTag = ReportNumber(document->GetAttribute("maxOccursPerTag"));
            report.nBracketed = ReportNumber(document->GetAttribute("bracketed"));
            if (document->MoveFirstChild() == 0) {
                do {
                    if (document->GetNodeName() == "item") {
                        report.vecRowKinds.push_back(document->GetAttribute("meisaiGoukei"));
                    }
                } while (document->MoveNextSibling() == 0);
                document->MoveParent();
            }
        }
        m_vecReports.push_back(std::move(report));
    } while (document->MoveNextSibling() == 0);
    document->MoveRoot();
}

bool CLCDatCsvFile::MatchesFormatKubun(const ReportElement& report,
                                       const std::string& formatKubun) const {
    if (!report.bIsReport || report.strReportVR != m_strStyleVersion) {
        return false;
    }
    const int64_t bracketed = report.nBracketed;
    if (formatKubun == report.strId) {
        // The first generation must write a bracketed report with its page.
        return bracketed == 0 || m_nTypeCase != TYPECASE_DETAIL;
    }
    const auto open = formatKubun.find('(');
    if (open == std::string::npos || formatKubun.substr(0, open) != report.strId) {
        return false;
    }
    return bracketed == 1 && IsBracketedPage(formatKubun.substr(open));
}

const CLCDatCsvFile::ReportElement* CLCDatCsvFile::FindReport(const std::string& formatKubun) {
    auto [cached, isNew] = m_mapReportIndex.try_emplace(formatKubun, -1);
    if (isNew) {
        for (std::size_t i = 0; i < m_vecReports.size(); ++i) {
            if (MatchesFormatKubun(m_vecReports[i], formatKubun)) {
                cached->second = static_cast<int64_t>(i);
                break;
            }
        }
    }
    return cached->second < 0 ? nullptr : &m_vecReports[cached->second];
}

int CLCDatCsvFile::CheckRecord(const Fields& record, std::string_view span) {
    const int64_t recordNo = GetRecordCount() + 1;
    if (record.size() == 1 && record[0].empty()) {
        CLCUtility::AddCsvErrorInfo(0, 0, "HCL9300E");
        DAT_LOG("CLCDatCsvFile::CheckRecord", "CSVのカラム数が不正です");
        return -1;
    }
    if (m_nTypeCase == TYPECASE_DETAIL && !ScanCharacters(record, span, recordNo)) {
        CLCUtility::AddCsvErrorInfo(0, 0, "HCL9310E");
        DAT_LOG("CLCDatCsvFile::CheckRecord", "Korin使用可能文字ではない");
        return -1;
    }
    const std::string_view formatKubun = record[0];
    if (formatKubun.empty()) {
        CLCUtility::AddCsvErrorInfo(recordNo, 1, "HCL9570E");
        DAT_LOG("CLCDatCsvFile::CheckRecord", "フォーマット区分が空欄");
        return -1;
    }
    // Records of one format kind mostly follow each other: the first of them settles the report
    // and the tables for the rest.
    const bool sameKind = m_pLastReport != nullptr && formatKubun == m_strLastFormatKubun;
    const ReportElement* report = sameKind ? m_pLastReport : FindReport(std::string(formatKubun));
    if (report == nullptr) {
        CLCUtility::AddCsvErrorInfo(recordNo, 1, "HCL9580E");
        DAT_LOG("CLCDatCsvFile::CheckRecord",
                "フォーマット区分が正しくないか該当するフォーマット区分がみつからない");
        return -1;
    }
    if (!sameKind) {
        m_pLastReport = nullptr;
        m_nColumnNum = report->nColumnNum;
        m_vecColumnNumEx = report->vecColumnNumEx;
        m_nMaxOccurs = report->nMaxOccurs;
        const std::string kind(formatKubun);
        const std::string key = kind == report->strId ? kind : WithoutPage(kind);
        m_mapFormatKubun.try_emplace(
            key, ReportAttr_t{report->nColumnNum, report->nMaxOccurs, report->nMaxOccursPerTag});
    }

    if (!ColumnCountFits(static_cast<int64_t>(record.size()), m_nColumnNum, m_vecColumnNumEx)) {
        CLCUtility::AddCsvErrorInfo(0, 0, "HCL9300E");
        DAT_LOG("CLCDatCsvFile::CheckRecord", "CSVのカラム数が不正です");
        return -1;
    }
    if ((m_nTypeCase & 0x0001) != 0 && CheckRowKind(record, recordNo) != 0) {
        return -1;
    }
    if (!sameKind) {
        m_strLastFormatKubun.assign(formatKubun);
        m_mapOccurs.try_emplace(m_strLastFormatKubun, m_nMaxOccurs);
        m_pLastReport = report;
    }
    return 0;
}

int CLCDatCsvFile::CheckRowKind(const Fields& record, int64_t recordNo) {
    const std::string_view rowKind = record.size() > 1 ? record[1] : std::string_view();
    if (rowKind.empty()) {
        CLCUtility::AddCsvErrorInfo(recordNo, 2, "HCL9590E");
        DAT_LOG("CLCDatCsvFile::CheckRowKind", "行区分が空欄（HCL9590E）");
        return -1;
    }
    const std::string_view formatKubun = record[0];
    for (const ReportElement& report : m_vecReports) {
        if (!report.bIsReport || report.strReportVR != m_strStyleVersion ||
            formatKubun.compare(0, report.strId.size(), report.strId) != 0) {
            continue;
        }
        for (const std::string& kind : report.vecRowKinds) {
            if (kind == rowKind) {
                return 0;
            }
        }
        break;
    }
    CLCUtility::AddCsvErrorInfo(recordNo, 2, "HCL9600E");
    DAT_LOG("CLCDatCsvFile::CheckRowKind",
            rowKind == "0" || rowKind == "1" ? "行区分的には正しいが定義体と一致しない（HCL9600E）"
                                             : "不正な行区分（HCL9600E）");
    return -1;
}

int64_t CLCDatCsvFile::FindRowsPerPageOverflow() const {
    std::map<std::string, int64_t> counts;
    for (int64_t i = 0; i < GetRecordCount(); ++i) {
        // A page holds its detail rows and, after them, its total row: only detail rows count.
        const std::string formatKubun = GetItem(i, 0);
        if (formatKubun.find('(') == std::string::npos || !IsMeisai(i, 1)) {
            continue;
        }
        const auto limit = m_mapOccurs.find(formatKubun);
        const int64_t maxOccurs = limit == m_mapOccurs.end() ? 0 : limit->second;
        if (++counts[formatKubun] > maxOccurs) {
            return i + 1;
        }
    }
    return 0;
}

int64_t CLCDatCsvFile::GetRecordCount() const {
    const auto count = static_cast<int64_t>(m_vecRecords.size()) - 1;
    if (count >= kRecordLimit) {
        DAT_LOG("CLCDatCsvFile::GetRecordCount", "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
    return count;
}

int64_t CLCDatCsvFile::GetRoughRecordCount(std::string_view text) {
    int64_t count = 0;
    std::size_t lastLineEnd = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Lines are long: skip the words that hold no line end.
        while (i + 8 <= text.size() && !MayHoldLineEnd(LoadWord(text.data() + i))) {
            i += 8;
        }
        if (i >= text.size()) {
            break;
        }
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        if (i != 0 && i != lastLineEnd + 1) {
            ++count;
        }
        lastLineEnd = i;
    }
    if (text.size() >= lastLineEnd + 2) {
        ++count;
    }
    if (count >= kRecordLimit) {
        DAT_LOG("CLCDatCsvFile::GetRoughRecordCount", "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
    return count;
}

int64_t CLCDatCsvFile::FieldCount(int64_t row) const {
    return m_vecRecords[row].cells;
}

std::string CLCDatCsvFile::GetItem(int64_t row, int64_t column) const {
    return std::string(GetItemView(row, column));
}

std::string_view CLCDatCsvFile::CheckedItemView(int64_t row, int64_t column) const {
    const auto records = static_cast<int64_t>(m_vecRecords.size()) - 1;
    if (records >= kRecordLimit) {
        GetRecordCount();  // logs and raises
    }
    if (row < 0 || column < 0 || row >= records) {
        return {};
    }
    if (column >= FieldCount(row)) {
        return {};
    }
    if (!m_mapReplacedCells.empty()) {
        const auto replaced = m_mapReplacedCells.find({row, column});
        if (replaced != m_mapReplacedCells.end()) {
            return replaced->second;
        }
    }
    return CellOf(static_cast<std::size_t>(row), column);
}

void CLCDatCsvFile::SetItem(const std::string& value, int64_t row, int64_t column) {
    if (row < 0 || column < 0 || row >= GetRecordCount() || column >= FieldCount(row)) {
        return;
    }
    m_mapReplacedCells[{row, column}] = value;
}

bool CLCDatCsvFile::IsValidRecord(int64_t row) const {
    if (row < 0 || row >= GetRecordCount()) {
        return false;
    }
    return FieldCount(row) >= 2 && !GetItemView(row, 0).empty();
}

int64_t CLCDatCsvFile::GetMaxOccurs(const std::string& formatKubun) const {
    const auto found = m_mapFormatKubun.find(formatKubun);
    return found == m_mapFormatKubun.end() ? 0 : found->second.maxOccurs;
}

int64_t CLCDatCsvFile::GetMaxOccursPerTag(const std::string& formatKubun) const {
    const auto found = m_mapFormatKubun.find(formatKubun);
    return found == m_mapFormatKubun.end() ? 0 : found->second.maxOccursPerTag;
}

void CLCDatCsvFile::DeleteEmptyRecord() {
    std::vector<Record> kept;
    for (int64_t row = 0; row < GetRecordCount(); ++row) {
        if (FieldCount(row) == 0 || GetItem(row, 0).empty()) {
            continue;
        }
        Record record;
        for (int64_t column = 0; column < FieldCount(row); ++column) {
            record.push_back(GetItem(row, column));
        }
        kept.push_back(std::move(record));
    }
    m_strCells.clear();
    m_vecRecords.assign(1, RecordSpan{0, 0});
    m_nCachedRow = SIZE_MAX;
    m_vecLongCells.clear();
    m_mapReplacedCells.clear();
    for (const Record& record : kept) {
        StoreRecord(record);
    }
}
