// quarvel-check define: a form's record layout, as a person types it from the published table
// (UTF-8 CSV, one row per column), checked and turned into a definition file in the format the
// library's definition reader reads, and into a sample record that conforms to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct QuarvelCheckLayoutProblem {
    std::size_t nLine = 0;  // the layout's line, from 1
    std::string strMessage;
};

class QuarvelCheckLayout {
public:
    // Layouts above these sizes are refused: a form has a few dozen columns.
    static constexpr std::size_t kMaxBytes = 1024 * 1024;
    static constexpr std::size_t kMaxRows = 5000;
    static constexpr std::size_t kMaxColumn = 999;

    // The header line that the rows follow, cell by cell.
    static constexpr const char* kHeader =
        "sheet,column,item name,kind,width,decimals,total row,required";

    // Reads a layout's UTF-8 text. False with every problem found, each with its line.
    bool Read(std::string_view text, std::vector<QuarvelCheckLayoutProblem>& problems);

    const std::string& ReportId() const { return m_strReportId; }
    const std::string& Version() const { return m_strVersion; }
    // The quarvel-check command that checks the form's files: detail, detail2 or appended.
    const std::string& Command() const { return m_strCommand; }

    // The definition file's text (UTF-8 XML).
    std::string DefinitionXml() const;
    // The definition's place in a bundle: "AccountTitle/HOI010_4.0_vld.xml".
    std::string DefinitionPathInBundle() const;
    // One conforming detail record per sheet, as the lines of a UTF-8 CSV text with CR LF ends.
    std::string SampleCsv() const;

private:
    enum class Kind {
        kFullWidth,
        kHalfWidth,
        kCode,
        kAmount,
        kDecimal,
        kNumber,
        kEra,
        kYear,
        kMonth,
        kDay
    };
    struct Column {
        std::size_t nLine = 0;
        std::string strSheet;
        std::size_t nColumn = 0;
        std::string strName;
        Kind kind = Kind::kFullWidth;
        std::size_t nWidth = 0;
        std::size_t nDecimals = 0;
        bool bTotalRow = false;
        bool bRequired = false;
        std::vector<std::size_t> vecUnless;  // required unless one of these columns is filled
        std::size_t nDateParts = 0;          // on an era column: its date's parts, era included
    };
    struct Sheet {
        std::string strId;
        std::vector<Column> vecColumns;  // by column
    };

    bool ReadFormLine(const std::vector<std::string>& cells, std::size_t line,
                      std::vector<QuarvelCheckLayoutProblem>& problems);
    bool ReadColumn(const std::vector<std::string>& cells, std::size_t line,
                    std::vector<QuarvelCheckLayoutProblem>& problems);
    void CheckForm(std::size_t headerLine, std::vector<QuarvelCheckLayoutProblem>& problems);
    void CheckSheet(Sheet& sheet, std::vector<QuarvelCheckLayoutProblem>& problems) const;
    void CheckDates(Sheet& sheet, std::vector<QuarvelCheckLayoutProblem>& problems) const;
    std::size_t FirstColumn() const { return m_bRowKinds ? 3 : 2; }

    std::string ItemXml(const Column& column, bool totalRow) const;
    std::string ReportXml(const Sheet& sheet) const;

    std::string m_strReportId;
    std::string m_strVersion;
    std::string m_strCommand;
    std::size_t m_nReportIdLine = 0;
    std::size_t m_nVersionLine = 0;
    std::size_t m_nPageNumbersLine = 0;
    std::size_t m_nRowsPerPage = 0;
    bool m_bPageNumbers = false;
    bool m_bRowKinds = true;
    std::vector<Sheet> m_vecSheets;  // in the order of their first row
};
