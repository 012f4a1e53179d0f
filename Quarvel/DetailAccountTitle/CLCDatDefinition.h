// The checks of one definition file as a tree: one CLCDatXMLDefReport per report (form) that
// occurs in the CSV file, with an item node per column check.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CLCDatCsvFile.h"
#include "CLCDatXMLDefReport.h"

class CLCDOMParser;

class CLCDatDefinition {
public:
    using Roots = std::vector<std::unique_ptr<CLCDatXMLDefReport>>;

    CLCDatDefinition() = default;
    virtual ~CLCDatDefinition() = default;

    // Builds one root per format kind (only the keys are used) from the document's "report"
    // elements of the current style version. 0, or -1.
    int CreateValidDefinition(const std::map<std::string, ReportAttr_t>& formatKubun,
                              CLCDOMParser* document);
    // Runs the checks over every record. 0, or -1 when a check failed. Raises CLCDatFailure
    // for a missing CSV file or an unexpected failure inside.
    int ValidateCsv(CLCDatCsvFile* csv);

    // The first root whose id occurs in the format kind, or null.
    static CLCDatXMLDefReport* GetRootNode(const Roots& roots, std::string_view formatKubun);

    void ClearVecRootNode() { m_vecRootNodes.clear(); }
    void Clear() { ClearVecRootNode(); }

    const std::string& GetReportId() const { return m_strReportId; }
    const Roots& GetRoots() const { return m_vecRootNodes; }

private:
    int CreateReport(const std::string& formatKubun, const std::string& styleVersion);

    std::string m_strReportId;
    std::string m_strReserved;
    Roots m_vecRootNodes;
    CLCDOMParser* m_pDocument = nullptr;
};
