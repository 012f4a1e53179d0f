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
#include "CLCDatReportCache.h"
#include "CLCDatXMLDefReport.h"

class CLCDOMParser;

class CLCDatDefinition {
public:
    using Roots = std::vector<std::unique_ptr<CLCDatXMLDefReport>>;

    CLCDatDefinition() = default;
    // Gives the trees built from shared definitions back for the next check (CLCDatReportCache).
    virtual ~CLCDatDefinition();
    CLCDatDefinition(const CLCDatDefinition&) = delete;
    CLCDatDefinition& operator=(const CLCDatDefinition&) = delete;

    // Builds one root per format kind (only the keys are used) from the document's "report"
    // elements of the current style version, or takes one built before from the same shared
    // definition. 0, or -1.
    int CreateValidDefinition(const std::map<std::string, ReportAttr_t>& formatKubun,
                              CLCDOMParser* document);
    // Runs the checks over every record. 0, or -1 when a check failed. Raises CLCDatFailure
    // for a missing CSV file or an unexpected failure inside.
    int ValidateCsv(CLCDatCsvFile* csv);

    // The first root whose id occurs in the format kind, or null.
    static CLCDatXMLDefReport* GetRootNode(const Roots& roots, std::string_view formatKubun);

    // Drops the roots, giving those built from a shared definition back for the next check.
    void ClearVecRootNode();
    void Clear() { ClearVecRootNode(); }

    const std::string& GetReportId() const { return m_strReportId; }
    const Roots& GetRoots() const { return m_vecRootNodes; }

private:
    int CreateReport(const std::string& formatKubun, const std::string& styleVersion);

    std::string m_strReportId;
    std::string m_strReserved;
    Roots m_vecRootNodes;
    std::vector<CLCDatReportCache::Key> m_vecRootKeys;  // what each root was built from
    CLCDOMParser* m_pDocument = nullptr;
};
