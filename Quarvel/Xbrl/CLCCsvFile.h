#pragma once

#include <string>
#include <vector>

// Reads a Windows-31J CSV file into rows of trimmed UTF-8 field texts.
//
// The parser follows the filing service's own reading of CSV: a quote opens a quoted field only
// at the start of a field, and a quote inside a quoted field closes it only before a separator,
// a line end or the end of the text (a doubled quote is not an escape and stays two quotes).
class CLCCsvFile {
public:
    using Row = std::vector<std::string>;
    using Rows = std::vector<Row>;

    CLCCsvFile();
    virtual ~CLCCsvFile();

    // True when the file was read and parsed; a file that is not valid Windows-31J reads as an
    // empty text (true, no rows). Failures leave the generic error (HCL9560E) in the error list.
    virtual bool ReadCsvFile(const char* path);
    bool ReadCsvFile(const std::string& path) { return ReadCsvFile(path.c_str()); }
    virtual void InitMembers();

    Rows::const_iterator GetCsvLineItelator() const { return m_vecCsvLines.begin(); }
    Rows::const_iterator GetCsvLineEndItelator() const { return m_vecCsvLines.end(); }
    size_t GetLineCount() const { return m_vecCsvLines.size(); }
    std::string GetCSVData() const { return m_strCsvData; }

    // Parses the text up to its terminating zero into m_vecCsvLines.
    bool ParseCsvData(const char* text);
    // Trims the field, appends it to the row and empties it; on endOfRow also stores the row.
    bool StoreDataWithinBuffers(std::string& field, Row& row, bool endOfRow);

protected:
    Rows m_vecCsvLines;
    std::string m_strCsvData;
};
